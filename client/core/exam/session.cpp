/*
 * Holds one attempt in memory and mirrors each change to the AttemptStore through write, which
 * turns any thrown error into storeFailed so the session goes on. A one-second QTimer drives tick.
 * Time used is the time stored before this run plus the elapsed time since construction, capped at
 * the limit. handIn marks the answers with the key, freezes the time and stores the marking;
 * remark later replaces the totals.
 */
#include "client/core/exam/session.h"

#include <QDateTime>

#include <algorithm>

namespace exam {

Session::Session(std::unique_ptr<AttemptStore> store, Attempt attempt, std::vector<CardQuestion> card, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_attempt(std::move(attempt))
    , m_card(std::move(card))
    , m_usedBefore(m_attempt.timeUsedMs)
{
    m_running.start();
    // A session resumed with five minutes or less left counts as already warned, so fewMinutesLeft
    // is never emitted for it.
    m_warned = timeLeftMs() <= kWarningMs;
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &Session::tick);
    // A handed-in attempt gets no ticks; its time stays as stored.
    if (!m_attempt.handedIn)
        m_clock.start();
}

Session::~Session()
{
    // Only a running attempt writes its time here; handIn has already stored the time of a
    // handed-in one.
    if (!m_attempt.handedIn)
        writeTimeUsed();
}

const CardQuestion *Session::question(int number) const
{
    auto it =
        std::find_if(m_card.begin(), m_card.end(), [number](const CardQuestion &q) { return q.number == number; });
    return it == m_card.end() ? nullptr : &*it;
}

QString Session::answerOf(int number) const
{
    auto it = m_attempt.answers.find(number);
    return it == m_attempt.answers.end() ? QString() : it->second.text;
}

CardState Session::stateOf(int number) const
{
    auto it = m_attempt.answers.find(number);
    if (it == m_attempt.answers.end())
        return CardState::Unanswered;
    if (it->second.flagged)
        return CardState::Flagged;
    // A flag wins over the text, and text of only spaces counts as unanswered.
    return it->second.text.trimmed().isEmpty() ? CardState::Unanswered : CardState::Answered;
}

std::int64_t Session::timeUsedMs() const
{
    if (m_attempt.handedIn)
        return m_attempt.timeUsedMs;
    // Capped at the limit: with 100 minutes used before, 30 more elapsed and a limit of 120, this
    // gives 120 minutes.
    return std::min<std::int64_t>(m_attempt.timeLimitMs, m_usedBefore + m_running.elapsed());
}

std::int64_t Session::timeLeftMs() const
{
    return std::max<std::int64_t>(0, m_attempt.timeLimitMs - timeUsedMs());
}

template <typename Change> void Session::write(Change change)
{
    try {
        change();
    } catch (...) {
        // Errors leave as a signal, not an exception, so the in-memory change that came before the
        // write stays even when the store fails.
        emit storeFailed(std::current_exception());
    }
}

void Session::setAnswer(int number, const QString &text)
{
    // Setting the same text again writes nothing, and a handed-in attempt ignores every change.
    if (m_attempt.handedIn || answerOf(number) == text)
        return;
    m_attempt.answers[number].text = text;
    write([&] {
        m_store->setAnswer(m_attempt.id, number, text);
        m_store->setTimeUsed(m_attempt.id, timeUsedMs());
    });
    // The time is written with each answer, so the periodic write starts counting again from here.
    m_ticksSinceWrite = 0;
    emit answerChanged(number);
}

void Session::setFlagged(int number, bool flagged)
{
    const auto it = m_attempt.answers.find(number);
    // A question with no entry counts as unflagged, so clearing a flag it never had writes
    // nothing.
    const bool wasFlagged = it != m_attempt.answers.end() && it->second.flagged;
    if (m_attempt.handedIn || wasFlagged == flagged)
        return;
    m_attempt.answers[number].flagged = flagged;
    write([&] { m_store->setFlagged(m_attempt.id, number, flagged); });
    emit answerChanged(number);
}

void Session::takeKinds(const Key &key)
{
    takeKindsFromKey(m_card, key);
    emit kindsChanged();
}

Marking Session::handIn(const Key &key)
{
    std::map<int, QString> answers;
    // Only the text is marked; flags play no part.
    for (const auto &[number, state] : m_attempt.answers)
        answers[number] = state.text;
    const Marking marking = mark(key, answers);
    // handedIn is set only after the time is frozen, so timeUsedMs still reads the running timer
    // here.
    m_clock.stop();
    m_attempt.timeUsedMs = timeUsedMs();
    write([&] {
        m_store->setTimeUsed(m_attempt.id, m_attempt.timeUsedMs);
        m_store->handIn(m_attempt.id, marking, QDateTime::currentDateTimeUtc());
    });
    m_attempt.handedIn = true;
    m_attempt.score = marking.score;
    m_attempt.possible = marking.possible;
    // operator[] creates entries for questions never answered, so after handing in every question
    // of the key carries its result and points.
    for (const MarkedQuestion &marked : marking.questions) {
        m_attempt.answers[marked.number].result = marked.result;
        m_attempt.answers[marked.number].points = marked.points;
    }
    return marking;
}

void Session::remark(const Marking &marking)
{
    // Only the totals change; the per-question results set by handIn stay as they were.
    m_attempt.score = marking.score;
    m_attempt.possible = marking.possible;
    write([&] { m_store->remark(m_attempt.id, marking); });
}

void Session::tick()
{
    const std::int64_t left = timeLeftMs();
    // With kTimeWriteSeconds at 5, the time is written on every fifth tick, and once more when it
    // reaches zero so the last second is kept.
    if (++m_ticksSinceWrite >= kTimeWriteSeconds || left == 0)
        writeTimeUsed();
    emit ticked(left);
    if (!m_warned && left <= kWarningMs) {
        m_warned = true;
        emit fewMinutesLeft();
    }
    // Stopping the clock at zero means timeUp is emitted once; the attempt is not handed in here.
    if (left == 0) {
        m_clock.stop();
        emit timeUp();
    }
}

void Session::writeTimeUsed()
{
    m_ticksSinceWrite = 0;
    write([&] { m_store->setTimeUsed(m_attempt.id, timeUsedMs()); });
}

} // namespace exam

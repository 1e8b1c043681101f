// A mock exam being sat: its answer card, the person's answers and flags, and its clock. Every
// change is in the attempts' file at once; the time used is written every few seconds and when
// the session ends, so a client killed in the middle loses at most those seconds. Only time while
// the session runs counts.
#pragma once

#include "client/core/exam/attempts.h"
#include "client/core/exam/card.h"
#include "client/core/exam/marking.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace exam {

enum class CardState { Unanswered, Answered, Flagged };

class Session : public QObject {
    Q_OBJECT
public:
    // How often the time used is written while nothing else is.
    static constexpr int kTimeWriteSeconds = 5;
    // The one warning comes this long before the end.
    static constexpr std::int64_t kWarningMs = 5 * 60 * 1000;

    // attempt: as the store started it, or as openAttempt() gave it back; the clock runs from now.
    Session(std::unique_ptr<AttemptStore> store, Attempt attempt, std::vector<CardQuestion> card,
        QObject *parent = nullptr);
    ~Session() override; // writes the time used

    const Attempt &attempt() const { return m_attempt; }
    const std::vector<CardQuestion> &card() const { return m_card; }
    const CardQuestion *question(int number) const;
    QString answerOf(int number) const;
    CardState stateOf(int number) const;
    std::int64_t timeUsedMs() const;
    std::int64_t timeLeftMs() const;
    bool handedIn() const { return m_attempt.handedIn; }

    void setAnswer(int number, const QString &text);
    void setFlagged(int number, bool flagged);
    // The key's kinds for the card's entries, once the key is read.
    void takeKinds(const Key &key);
    // Marks the answers against the key, stores the marking and stops the clock.
    Marking handIn(const Key &key);
    // After handing in: the marking with the person's marks of the open questions.
    void remark(const Marking &marking);

signals:
    void answerChanged(int number);
    void kindsChanged(); // the key told the kinds of the card's entries
    void ticked(qint64 timeLeftMs); // every second while it runs
    void fewMinutesLeft(); // once, kWarningMs before the end
    void timeUp();
    // A change could not be written; the session goes on, and says so.
    void storeFailed(std::exception_ptr failure);

private:
    void tick();
    void writeTimeUsed();
    template <typename Change> void write(Change change);

    std::unique_ptr<AttemptStore> m_store;
    Attempt m_attempt;
    std::vector<CardQuestion> m_card;
    std::int64_t m_usedBefore; // at the start of this run
    QElapsedTimer m_running;
    QTimer m_clock;
    int m_ticksSinceWrite = 0;
    bool m_warned = false;
};

} // namespace exam

/*
 * Builds the answer card by walking each page's questions from the notebook's question finder in
 * reading order, remembering the latest section heading as it goes. Each numbered question with
 * boxes becomes an entry, with a kind guessed from its section and text and a count of the options
 * it offers. takeKindsFromKey then replaces guessed kinds with the key's, and subjectOf takes a
 * subject from a paper's name.
 */
#include "client/core/exam/card.h"

#include "client/core/notebook/questions.h"

#include <QRegularExpression>
#include <QStringList>

#include <set>

namespace exam {

namespace {

// The letters of the options a question's text offers, "A．" to the last before a gap.
int optionCount(const QString &text)
{
    // A letter counts only after the line's start, a space or an opening bracket, and before "."
    // or "、" (the text is already in NFKC).
    static const QRegularExpression option(QStringLiteral("(?:^|[\\s（(])([A-H])\\s*[.、]"));
    std::set<QChar> letters;
    for (auto it = option.globalMatch(text); it.hasNext();)
        letters.insert(it.next().captured(1).front());
    // Only the unbroken run from A counts: letters A, B and D give 2.
    int count = 0;
    while (letters.contains(QChar(u'A' + count)))
        ++count;
    return count;
}

// The section's words are checked before the options, so a 判断 section with A and B options is
// still Judge.
Kind guessedKind(const QString &section, const QString &text, int options)
{
    if (section.contains(QStringLiteral("多选")) || section.contains(QStringLiteral("多项选择"))
        || section.contains(QStringLiteral("不定项")))
        return Kind::Multi;
    if (section.contains(QStringLiteral("判断")))
        return Kind::Judge;
    if (options >= 2)
        return Kind::Choice;
    if (section.contains(QStringLiteral("填空")) || text.contains(QStringLiteral("__")))
        return Kind::Fill;
    return Kind::Open;
}

QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

} // namespace

std::vector<CardQuestion> cardQuestions(const Pages &pages)
{
    std::vector<CardQuestion> card;
    std::set<int> numbers;
    QString section;
    for (int page = 0; page < int(pages.size()); ++page) {
        for (const notebook::Question &question : notebook::findQuestions(pages[size_t(page)])) {
            if (question.level == notebook::QuestionLevel::Section) {
                section = firstLine(question.text);
                continue;
            }
            bool isNumber = false;
            // NFKC turns full-width digits into plain ones, so that toInt can read them.
            const int number = question.number.normalized(QString::NormalizationForm_KC).toInt(&isNumber);
            // Skips sub-questions, unnumbered questions, questions without boxes and any number
            // already on the card, so the first one met is kept.
            if (question.level != notebook::QuestionLevel::Question || !isNumber || question.boxes.empty()
                || !numbers.insert(number).second)
                continue;
            const QString text = question.text.normalized(QString::NormalizationForm_KC);
            const int options = optionCount(text);
            // A question offering fewer than two options still gets 4.
            card.push_back({number, guessedKind(section, text, options), options >= 2 ? options : 4, page,
                question.boxes, section});
        }
    }
    return card;
}

void takeKindsFromKey(std::vector<CardQuestion> &card, const Key &key)
{
    for (CardQuestion &question : card) {
        const KeyEntry *entry = key.find(question.number);
        // An entry with an empty key, one kept only as a reference answer, leaves the guessed
        // kind.
        if (entry && !entry->key.isEmpty())
            question.kind = entry->kind;
    }
}

QString subjectOf(const QString &paperName)
{
    static const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
        QStringLiteral("物理"), QStringLiteral("化学"), QStringLiteral("生物"), QStringLiteral("政治"),
        QStringLiteral("历史"), QStringLiteral("地理"), QStringLiteral("文综"), QStringLiteral("理综"),
        QStringLiteral("科学"), QStringLiteral("道德与法治"), QStringLiteral("思想品德"), QStringLiteral("信息技术")};
    // The first subject in the list that the name contains is taken, so the list's order decides
    // when a name holds two.
    for (const QString &subject : subjects)
        if (paperName.contains(subject))
            return subject;
    return QStringLiteral("其他");
}

} // namespace exam

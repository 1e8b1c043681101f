/*
 * Marks answers against a key. mark walks the key's entries in order and looks up each given
 * answer by number; markOne compares the answer and the key after normalizedAnswer has put both in
 * one form. Open questions and entries with no key keep zero possible points. A right answer earns
 * the heading's points, or kDefaultPoints when the heading gives none. A multiple choice whose
 * given letters all appear in the key earns the part points when the heading gives them.
 */
#include "client/core/exam/marking.h"

#include <QRegularExpression>

#include <algorithm>

namespace exam {

namespace {

using namespace Qt::StringLiterals;

// NFKC folds full-width letters and digits into their plain forms, then every run of whitespace
// goes, so "Ａ Ｂ" becomes "AB".
QString plain(const QString &answer)
{
    static const QRegularExpression Space(u"\\s+"_s);
    return answer.normalized(QString::NormalizationForm_KC).remove(Space);
}

MarkedQuestion markOne(const KeyEntry &entry, const QString &given)
{
    MarkedQuestion marked;
    marked.number = entry.number;
    // Such a question stays Result::Open with possible 0, so it adds nothing to the marking's
    // possible total.
    if (entry.kind == Kind::Open || entry.key.isEmpty())
        return marked;
    marked.possible = entry.points.each.value_or(kDefaultPoints);
    const QString answer = normalizedAnswer(entry.kind, given);
    if (answer == normalizedAnswer(entry.kind, entry.key)) {
        marked.result = Result::Right;
        marked.points = marked.possible;
        return marked;
    }
    marked.result = Result::Wrong;
    // Checked on the normalized answer against the key as written. With key "ACD", the answer "ca"
    // normalizes to "AC"; both letters are in the key, so it is partly right. "AB" stays Wrong
    // because B is not in the key, and an empty answer never counts.
    const bool someOfTheLetters = entry.kind == Kind::Multi && !answer.isEmpty()
        && std::all_of(answer.begin(), answer.end(), [&](QChar letter) { return entry.key.contains(letter); });
    if (someOfTheLetters && entry.points.part) {
        marked.result = Result::Part;
        marked.points = *entry.points.part;
    }
    return marked;
}

} // namespace

QString resultName(Result result)
{
    switch (result) {
    case Result::Right:
        return u"right"_s;
    case Result::Wrong:
        return u"wrong"_s;
    case Result::Part:
        return u"part"_s;
    case Result::Open:
        break;
    }
    // Open breaks out of the switch to reach this line, and so would any value outside the enum.
    return u"open"_s;
}

std::optional<Result> resultNamed(const QString &name)
{
    // Each name is matched through resultName, so the two stay in step as long as this list names
    // every result.
    for (const Result result : {Result::Right, Result::Wrong, Result::Part, Result::Open}) {
        if (resultName(result) == name)
            return result;
    }
    return std::nullopt;
}

QString normalizedAnswer(Kind kind, const QString &answer)
{
    const QString text = plain(answer);
    switch (kind) {
    case Kind::Choice:
    case Kind::Multi: {
        QString letters;
        // Letters are upper-cased, each kept once, then sorted, so "b, a b" gives "AB"; order,
        // repeats and punctuation do not matter.
        for (const QChar c : text.toUpper()) {
            if (c.isLetter() && !letters.contains(c))
                letters += c;
        }
        std::sort(letters.begin(), letters.end());
        return letters;
    }
    case Kind::Judge:
        // Text that judgementOf cannot read stays as its upper-cased form, so it is still compared
        // with the key.
        return judgementOf(text).value_or(text.toUpper());
    case Kind::Fill:
    case Kind::Open:
        break;
    }
    // Fill-ins and open answers compare case-folded, after plain has removed spacing and folded
    // widths.
    return text.toCaseFolded();
}

Marking mark(const Key &key, const std::map<int, QString> &answers)
{
    Marking marking;
    for (const KeyEntry &entry : key.entries) {
        const auto given = answers.find(entry.number);
        // A question missing from answers is marked against an empty string.
        const MarkedQuestion marked = markOne(entry, given == answers.end() ? QString() : given->second);
        marking.score += marked.points;
        marking.possible += marked.possible;
        marking.questions.push_back(marked);
    }
    return marking;
}

} // namespace exam

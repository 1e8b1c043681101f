// Marking answers against a key: part marks for some of a multiple choice's letters only where the
// heading gives them, a wrong letter losing all, fill-ins compared without full-width forms, spaces
// or case, judgements however written; the score over the questions the key can mark.
#include "client/core/exam/marking.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// entry builds a key entry numbered 1, worth 5 by default with no part rule. mark is then given
// one answer under the same number 1.
exam::KeyEntry entry(
    exam::Kind kind, const QString &key, std::optional<double> each = 5, std::optional<double> part = {})
{
    exam::KeyEntry entry;
    entry.number = 1;
    entry.kind = kind;
    entry.key = key;
    entry.points = {each, part};
    return entry;
}

TEST(Marking, EachKindOfQuestion)
{
    using exam::Kind;
    using exam::Result;
    struct Case {
        const char *name;
        exam::KeyEntry key;
        QString answer;
        Result result;
        double points;
    };
    // Choice compares letters without case, and two letters for one is wrong. Multi ignores order.
    // Some of the right letters earn the part mark only when a part value is given, and any wrong
    // letter earns 0. Fill ignores full-width forms, spaces and case. Judge accepts symbols,
    // characters and letters. An open entry, or one with an empty key, gives Result::Open and 0.
    const std::vector<Case> cases {
        {"choice right", entry(Kind::Choice, u"B"_s), u"b"_s, Result::Right, 5},
        {"choice wrong", entry(Kind::Choice, u"B"_s), u"C"_s, Result::Wrong, 0},
        {"two letters for one", entry(Kind::Choice, u"B"_s), u"BC"_s, Result::Wrong, 0},
        {"not answered", entry(Kind::Choice, u"B"_s), u""_s, Result::Wrong, 0},
        {"multi in another order", entry(Kind::Multi, u"ACD"_s, 6, 3), u"DCA"_s, Result::Right, 6},
        {"multi, some letters, part rule", entry(Kind::Multi, u"ACD"_s, 6, 3), u"AC"_s, Result::Part, 3},
        {"multi, some letters, no part rule", entry(Kind::Multi, u"ACD"_s, 6), u"AC"_s, Result::Wrong, 0},
        {"multi, a wrong letter", entry(Kind::Multi, u"ACD"_s, 6, 3), u"AB"_s, Result::Wrong, 0},
        {"multi, all and a wrong letter", entry(Kind::Multi, u"AC"_s, 6, 3), u"ABC"_s, Result::Wrong, 0},
        {"multi, full-width letters", entry(Kind::Multi, u"AC"_s, 6, 3), u"ＡＣ"_s, Result::Right, 6},
        {"fill, full-width and spaces", entry(Kind::Fill, u"3/4"_s), u" ３／４ "_s, Result::Right, 5},
        {"fill, case", entry(Kind::Fill, u"x=2"_s), u"X = 2"_s, Result::Right, 5},
        {"fill, full-width minus", entry(Kind::Fill, u"-2"_s), u"－2"_s, Result::Right, 5},
        {"fill wrong", entry(Kind::Fill, u"-2"_s), u"2"_s, Result::Wrong, 0},
        {"judge √ for T", entry(Kind::Judge, u"T"_s, 2), u"√"_s, Result::Right, 2},
        {"judge 对", entry(Kind::Judge, u"T"_s, 2), u"对"_s, Result::Right, 2},
        {"judge 正确", entry(Kind::Judge, u"T"_s, 2), u"正确"_s, Result::Right, 2},
        {"judge × for F", entry(Kind::Judge, u"F"_s, 2), u"×"_s, Result::Right, 2},
        {"judge 错 for T", entry(Kind::Judge, u"T"_s, 2), u"错"_s, Result::Wrong, 0},
        {"judge f for F", entry(Kind::Judge, u"F"_s, 2), u"f"_s, Result::Right, 2},
        {"open question", entry(Kind::Open, {}, 12), u"略"_s, Result::Open, 0},
        {"key without an answer", entry(Kind::Choice, {}), u"A"_s, Result::Open, 0},
    };
    for (const Case &c : cases) {
        // The Key is built from just this entry, with its other two members empty. The answers map
        // question 1 to the case's text.
        const exam::Marking marking = exam::mark(exam::Key {{c.key}, {}, {}}, {{1, c.answer}});
        ASSERT_EQ(marking.questions.size(), 1u);
        // Results are compared by name, so a failure prints readable text rather than enum values.
        EXPECT_EQ(exam::resultName(marking.questions[0].result), exam::resultName(c.result)) << c.name;
        EXPECT_EQ(marking.questions[0].points, c.points) << c.name;
    }
}

TEST(Marking, TheScoreCountsWhatTheKeyCanMark)
{
    exam::Key key;
    // There are four entries: 1 is a choice worth 5, 2 is a multi worth 6 with a part mark of 2, 3
    // is a fill with no points, and 4 is an open question worth 12.
    for (const auto &[number, kind, answer, each] :
        std::vector<std::tuple<int, exam::Kind, QString, std::optional<double>>> {{1, exam::Kind::Choice, u"A"_s, 5},
            {2, exam::Kind::Multi, u"BD"_s, 6}, {3, exam::Kind::Fill, u"7"_s, {}}, {4, exam::Kind::Open, {}, 12}}) {
        exam::KeyEntry entry;
        entry.number = number;
        entry.kind = kind;
        entry.key = answer;
        entry.points.each = each;
        entry.points.part = number == 2 ? std::optional(2.0) : std::nullopt;
        key.entries.push_back(entry);
    }
    // Answer 1 is right for 5. "D" is some of "BD", so 2 earns its part mark of 2. Answer 3 is
    // right and worth 1 for lack of points. That makes 5 + 2 + 1 = 8 of 5 + 6 + 1 = 12, with the
    // open question's 12 left out of both.
    const exam::Marking marking = exam::mark(key, {{1, u"A"_s}, {2, u"D"_s}, {3, u"7"_s}, {4, u"见解答"_s}});
    EXPECT_EQ(marking.score, 5 + 2 + 1);
    EXPECT_EQ(marking.possible, 5 + 6 + 1) << "a question without a heading is worth 1; the open one is the person's";
}

} // namespace

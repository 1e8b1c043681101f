// The review schedule against due dates, intervals and stabilities computed once with the reference
// implementation (ts-fsrs 5.4.2: FSRS-6 default weights, retention 0.9, enable_short_term false,
// no fuzz, longest interval 36,500 days). "Due" reviews the item at its due time; a number reviews it
// that many hours after the review before. One row differs on purpose: where the reference orders
// the easy interval past the longest (36,502 days), the longest holds.
#include "client/core/notebook/fsrs.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace {

using notebook::Rating;

// Marks a step to be reviewed at the due time that the step before produced. The loop below
// compares hoursAfter against it, so no real delay can use -1.
constexpr int Due = -1;

// One review: the rating given, and when it happens relative to the review or due time before it.
struct Step {
    Rating rating;
    int hoursAfter; // Due: at the due time
};

// What schedule must return for the step at the same index. secondsOf turns the due string into
// epoch seconds before the comparison.
struct Expected {
    int intervalDays;
    const char *due; // ISO 8601, UTC
    double stability;
};

// steps and expected pair up by index, so both must hold the same number of entries; the test
// asserts this before it runs a case.
struct Case {
    const char *name;
    const char *firstReview; // ISO 8601, UTC
    std::vector<Step> steps;
    std::vector<Expected> expected;
};

// Parses with Qt::ISODate. Every string here ends in Z, so the time is UTC and the seconds do not
// depend on the machine's time zone.
std::int64_t secondsOf(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

// Each case starts from a never-reviewed Memory and feeds its steps in order, passing the returned
// memory and due time to the next step, so one wrong step shifts every row after it.
TEST(Fsrs, RatingSequencesGiveTheReferenceIntervalsAndDueDates)
{
    // Worked example, GoodThirtyDaysLate: the second review comes 768 hours (32 days) after the
    // first, at 2025-04-02T08:00, 29 days past its due; adding 38 days gives 2025-05-10. Reviews
    // three hours apart on one day leave stability at 2.3065. A review two hours after 23:00 falls
    // on the next UTC day and moves it to 18.1603.
    const std::vector<Case> cases {
        {"AgainAlone", "2025-03-01T08:00:00Z", {{Rating::Again, Due}}, {{1, "2025-03-02T08:00:00Z", 0.2120}}},
        {"HardAlone", "2025-03-01T08:00:00Z", {{Rating::Hard, Due}}, {{2, "2025-03-03T08:00:00Z", 1.2931}}},
        {"GoodAlone", "2025-03-01T08:00:00Z", {{Rating::Good, Due}}, {{3, "2025-03-04T08:00:00Z", 2.3065}}},
        {"EasyAlone", "2025-03-01T08:00:00Z", {{Rating::Easy, Due}}, {{8, "2025-03-09T08:00:00Z", 8.2956}}},
        {"GoodSixTimes", "2025-03-01T08:00:00Z",
            {{Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, Due},
                {Rating::Good, Due}},
            {{3, "2025-03-04T08:00:00Z", 2.3065}, {14, "2025-03-18T08:00:00Z", 13.8269},
                {57, "2025-05-14T08:00:00Z", 56.9567}, {196, "2025-11-26T08:00:00Z", 196.2353},
                {586, "2027-07-05T08:00:00Z", 586.4835}, {1559, "2031-10-11T08:00:00Z", 1559.3567}}},
        {"EasyFiveTimes", "2025-03-01T08:00:00Z",
            {{Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}},
            {{8, "2025-03-09T08:00:00Z", 8.2956}, {66, "2025-05-14T08:00:00Z", 65.6242},
                {397, "2026-06-15T08:00:00Z", 396.7750}, {1875, "2031-08-03T08:00:00Z", 1874.9170},
                {7265, "2051-06-24T08:00:00Z", 7265.4328}}},
        {"AgainThenGoodFourTimes", "2025-03-01T08:00:00Z",
            {{Rating::Again, Due}, {Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, Due}},
            {{1, "2025-03-02T08:00:00Z", 0.2120}, {3, "2025-03-05T08:00:00Z", 1.8868},
                {8, "2025-03-13T08:00:00Z", 7.6382}, {22, "2025-04-04T08:00:00Z", 21.6078},
                {54, "2025-05-28T08:00:00Z", 54.2589}}},
        {"ForgottenAfterTwoGoods", "2025-03-01T08:00:00Z",
            {{Rating::Good, Due}, {Rating::Good, Due}, {Rating::Again, Due}, {Rating::Good, Due}, {Rating::Good, Due}},
            {{3, "2025-03-04T08:00:00Z", 2.3065}, {14, "2025-03-18T08:00:00Z", 13.8269},
                {2, "2025-03-20T08:00:00Z", 1.7264}, {5, "2025-03-25T08:00:00Z", 5.1238},
                {13, "2025-04-07T08:00:00Z", 12.6030}}},
        {"HardFourTimes", "2025-03-01T08:00:00Z",
            {{Rating::Hard, Due}, {Rating::Hard, Due}, {Rating::Hard, Due}, {Rating::Hard, Due}},
            {{2, "2025-03-03T08:00:00Z", 1.2931}, {4, "2025-03-07T08:00:00Z", 4.4695},
                {9, "2025-03-16T08:00:00Z", 8.9052}, {15, "2025-03-31T08:00:00Z", 15.3249}}},
        {"GoodThirtyDaysLate", "2025-03-01T08:00:00Z", {{Rating::Good, Due}, {Rating::Good, 768}},
            {{3, "2025-03-04T08:00:00Z", 2.3065}, {38, "2025-05-10T08:00:00Z", 38.1612}}},
        {"AgainTwoHoursLater", "2025-03-01T08:00:00Z", {{Rating::Good, Due}, {Rating::Again, 2}, {Rating::Good, Due}},
            {{3, "2025-03-04T08:00:00Z", 2.3065}, {1, "2025-03-02T10:00:00Z", 0.5234},
                {3, "2025-03-05T10:00:00Z", 2.2591}}},
        {"GoodAndEasyTheSameDay", "2025-03-01T08:00:00Z",
            {{Rating::Good, Due}, {Rating::Good, 3}, {Rating::Easy, 3}, {Rating::Hard, Due}},
            {{3, "2025-03-04T08:00:00Z", 2.3065}, {3, "2025-03-04T11:00:00Z", 2.3065},
                {4, "2025-03-05T14:00:00Z", 2.3065}, {12, "2025-03-17T14:00:00Z", 11.6985}}},
        {"NextCalendarDayTwoHoursLater", "2025-03-01T23:00:00Z",
            {{Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, 2}, {Rating::Again, 2}},
            {{3, "2025-03-04T23:00:00Z", 2.3065}, {14, "2025-03-18T23:00:00Z", 13.8269},
                {18, "2025-03-23T01:00:00Z", 18.1603}, {2, "2025-03-07T03:00:00Z", 1.6630}}},
        {"EasyUntilTheLongestInterval", "2025-03-01T08:00:00Z",
            {{Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due},
                {Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}},
            {{8, "2025-03-09T08:00:00Z", 8.2956}, {66, "2025-05-14T08:00:00Z", 65.6242},
                {397, "2026-06-15T08:00:00Z", 396.7750}, {1875, "2031-08-03T08:00:00Z", 1874.9170},
                {7265, "2051-06-24T08:00:00Z", 7265.4328}, {23933, "2117-01-02T08:00:00Z", 23932.9227},
                {36500, "2216-12-09T08:00:00Z", 36500.0000}, {36500, "2316-11-15T08:00:00Z", 36500.0000}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT returns from the whole test, so the cases after a malformed one are not
        // run.
        ASSERT_EQ(c.steps.size(), c.expected.size());
        notebook::Memory memory;
        // A new item's first Due step is reviewed at firstReview.
        std::int64_t due = secondsOf(c.firstReview);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            // A number counts from memory.lastReview, the time of the previous review, not from
            // its due time. In AgainTwoHoursLater the Again comes at 10:00 on the first day, and
            // its one-day interval ends at 2025-03-02T10:00.
            const std::int64_t at =
                c.steps[i].hoursAfter == Due ? due : memory.lastReview + c.steps[i].hoursAfter * 3600;
            const notebook::Scheduled next = notebook::schedule(memory, c.steps[i].rating, at);
            EXPECT_EQ(next.intervalDays, c.expected[i].intervalDays);
            EXPECT_EQ(next.due, secondsOf(c.expected[i].due));
            // stability is dereferenced, so it must be set after any review. The tolerance is
            // relative with a floor: 5e-5 for 0.2120 and about 1.8 for 36,500, which covers the
            // four decimals the expected values are rounded to.
            EXPECT_NEAR(*next.memory.stability, c.expected[i].stability, 5e-5 * std::max(1.0, c.expected[i].stability));
            // The next Due step uses this due, and the next numbered step uses this memory's
            // lastReview.
            memory = next.memory;
            due = next.due;
        }
    }
}

// intervalsAt gives the four intervals in the order Again, Hard, Good, Easy. For a new item they
// match the single-rating cases above: 1, 2, 3 and 8.
TEST(Fsrs, TheButtonsShowTheIntervalEachRatingWouldGive)
{
    const std::int64_t start = secondsOf("2025-03-01T08:00:00Z");
    EXPECT_EQ(notebook::intervalsAt({}, start), (std::array<int, 4> {1, 2, 3, 8})) << "a new item";
    const notebook::Scheduled good = notebook::schedule({}, Rating::Good, start);
    EXPECT_EQ(notebook::intervalsAt(good.memory, good.due), (std::array<int, 4> {1, 9, 14, 24})) << "at its due time";
}

// The threshold is strict: 90.0 days is not mastered but 90.01 is. An unset stability is never
// mastered.
TEST(Fsrs, AnItemIsMasteredOncePastNinetyDaysOfStability)
{
    notebook::Memory memory;
    EXPECT_FALSE(notebook::mastered(memory)) << "never reviewed";
    const std::vector<std::pair<double, bool>> cases {{46.28, false}, {90.0, false}, {90.01, true}, {162.86, true}};
    for (const auto &[stability, mastered] : cases) {
        memory.stability = stability;
        EXPECT_EQ(notebook::mastered(memory), mastered) << stability;
    }
}

TEST(Fsrs, RecallIsNinetyPercentAfterAsManyDaysAsTheStability)
{
    // Stability is 10 and the last review is at epoch second 0. retrievability takes an absolute
    // time, so 10 * 86400 is ten days after that review and 0 is the review itself.
    notebook::Memory memory {10.0, 5.0, 0};
    EXPECT_NEAR(notebook::retrievability(memory, 10 * 86400), 0.9, 1e-9);
    EXPECT_DOUBLE_EQ(notebook::retrievability(memory, 0), 1.0);
    // A Memory with no stability gives 0, not 1.
    EXPECT_EQ(notebook::retrievability(notebook::Memory {}, 0), 0) << "never reviewed";
}

} // namespace

// The review schedule against due dates and intervals worked out apart from this code, from the
// published FSRS-6 formulas and default weights (retention 0.9, no learning steps, no fuzz),
// for a first review on 2025-03-01 08:00 UTC. "Due" reviews the item at its due time; a number
// reviews it that many hours after the review before.
#include "client/core/notebook/fsrs.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace {

using notebook::Rating;

constexpr int Due = -1;

struct Step {
    Rating rating;
    int hoursAfter; // Due: at the due time
};

struct Expected {
    int intervalDays;
    const char *due; // ISO 8601, UTC
    double stability;
};

struct Case {
    const char *name;
    std::vector<Step> steps;
    std::vector<Expected> expected;
};

std::int64_t secondsOf(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

TEST(Fsrs, RatingSequencesGiveTheReferenceIntervalsAndDueDates)
{
    const std::vector<Case> cases {
        {"AgainAlone", {{Rating::Again, Due}}, {{1, "2025-03-02T08:00:00Z", 0.2120}}},
        {"HardAlone", {{Rating::Hard, Due}}, {{1, "2025-03-02T08:00:00Z", 1.2931}}},
        {"GoodAlone", {{Rating::Good, Due}}, {{2, "2025-03-03T08:00:00Z", 2.3065}}},
        {"EasyAlone", {{Rating::Easy, Due}}, {{8, "2025-03-09T08:00:00Z", 8.2956}}},
        {"GoodSixTimes",
            {{Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, Due},
                {Rating::Good, Due}},
            {{2, "2025-03-03T08:00:00Z", 2.3065}, {11, "2025-03-14T08:00:00Z", 10.9643},
                {46, "2025-04-29T08:00:00Z", 46.2802}, {163, "2025-10-09T08:00:00Z", 162.8622},
                {497, "2027-02-18T08:00:00Z", 497.4472}, {1346, "2030-10-26T08:00:00Z", 1345.5288}}},
        {"EasyFiveTimes",
            {{Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}},
            {{8, "2025-03-09T08:00:00Z", 8.2956}, {66, "2025-05-14T08:00:00Z", 65.6242},
                {397, "2026-06-15T08:00:00Z", 396.7750}, {1875, "2031-08-03T08:00:00Z", 1874.9170},
                {7265, "2051-06-24T08:00:00Z", 7265.4329}}},
        {"AgainThenGoodFourTimes",
            {{Rating::Again, Due}, {Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, Due}, {Rating::Good, Due}},
            {{1, "2025-03-02T08:00:00Z", 0.2120}, {2, "2025-03-04T08:00:00Z", 1.8868},
                {6, "2025-03-10T08:00:00Z", 6.2692}, {17, "2025-03-27T08:00:00Z", 17.3792},
                {44, "2025-05-10T08:00:00Z", 43.8421}}},
        {"ForgottenAfterTwoGoods",
            {{Rating::Good, Due}, {Rating::Good, Due}, {Rating::Again, Due}, {Rating::Good, Due}, {Rating::Good, Due}},
            {{2, "2025-03-03T08:00:00Z", 2.3065}, {11, "2025-03-14T08:00:00Z", 10.9643},
                {2, "2025-03-16T08:00:00Z", 1.5383}, {5, "2025-03-21T08:00:00Z", 4.8763},
                {12, "2025-04-02T08:00:00Z", 12.3117}}},
        {"HardFourTimes", {{Rating::Hard, Due}, {Rating::Hard, Due}, {Rating::Hard, Due}, {Rating::Hard, Due}},
            {{1, "2025-03-02T08:00:00Z", 1.2931}, {3, "2025-03-05T08:00:00Z", 3.2494},
                {7, "2025-03-12T08:00:00Z", 6.7283}, {12, "2025-03-24T08:00:00Z", 11.9164}}},
        {"GoodThirtyDaysLate", {{Rating::Good, Due}, {Rating::Good, 768}},
            {{2, "2025-03-03T08:00:00Z", 2.3065}, {38, "2025-05-10T08:00:00Z", 38.1612}}},
        {"AgainTwoHoursLater", {{Rating::Good, Due}, {Rating::Again, 2}, {Rating::Good, Due}},
            {{2, "2025-03-03T08:00:00Z", 2.3065}, {1, "2025-03-02T10:00:00Z", 0.7751},
                {3, "2025-03-05T10:00:00Z", 2.6495}}},
        {"EasyUntilTheLongestInterval",
            {{Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due},
                {Rating::Easy, Due}, {Rating::Easy, Due}, {Rating::Easy, Due}},
            {{8, "2025-03-09T08:00:00Z", 8.2956}, {66, "2025-05-14T08:00:00Z", 65.6242},
                {397, "2026-06-15T08:00:00Z", 396.7750}, {1875, "2031-08-03T08:00:00Z", 1874.9170},
                {7265, "2051-06-24T08:00:00Z", 7265.4329}, {23933, "2117-01-02T08:00:00Z", 23932.9225},
                {36500, "2216-12-09T08:00:00Z", 68949.1822}, {36500, "2316-11-15T08:00:00Z", 135806.9865}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.steps.size(), c.expected.size());
        notebook::Memory memory;
        std::int64_t due = secondsOf("2025-03-01T08:00:00Z");
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const std::int64_t at =
                c.steps[i].hoursAfter == Due ? due : memory.lastReview + c.steps[i].hoursAfter * 3600;
            const notebook::Scheduled next = notebook::schedule(memory, c.steps[i].rating, at);
            EXPECT_EQ(next.intervalDays, c.expected[i].intervalDays);
            EXPECT_EQ(next.due, secondsOf(c.expected[i].due));
            EXPECT_NEAR(*next.memory.stability, c.expected[i].stability, 5e-5 * std::max(1.0, c.expected[i].stability));
            memory = next.memory;
            due = next.due;
        }
    }
}

TEST(Fsrs, TheButtonsShowTheIntervalEachRatingWouldGive)
{
    const std::int64_t start = secondsOf("2025-03-01T08:00:00Z");
    EXPECT_EQ(notebook::intervalsAt({}, start), (std::array<int, 4> {1, 1, 2, 8})) << "a new item";
    const notebook::Scheduled good = notebook::schedule({}, Rating::Good, start);
    EXPECT_EQ(notebook::intervalsAt(good.memory, good.due), (std::array<int, 4> {1, 8, 11, 19})) << "at its due time";
}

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
    notebook::Memory memory {10.0, 5.0, 0};
    EXPECT_NEAR(notebook::retrievability(memory, 10 * 86400), 0.9, 1e-9);
    EXPECT_DOUBLE_EQ(notebook::retrievability(memory, 0), 1.0);
    EXPECT_EQ(notebook::retrievability(notebook::Memory {}, 0), 0) << "never reviewed";
}

} // namespace

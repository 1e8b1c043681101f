#include "client/core/notebook/fsrs.h"

#include <algorithm>
#include <cmath>

namespace notebook {

namespace {

constexpr const std::array<double, 21> &w = DefaultWeights;
constexpr double MinStability = 0.001;
constexpr double MaxStability = 36500;
constexpr double MinFirstStability = 0.1;
constexpr std::int64_t SecondsPerDay = 86400;

double decay()
{
    return -w[20];
}

// Chosen so that the recall chance is 0.9 after `stability` days.
double factor()
{
    return std::pow(0.9, 1 / decay()) - 1;
}

// The reference keeps its memory figures to 8 decimals; so does this, to give the same intervals.
double rounded(double value)
{
    return std::round(value * 1e8) / 1e8;
}

// Days between the calendar dates (UTC) of two times, as the reference counts them: a review at
// 23:00 and one at 01:00 are a day apart.
std::int64_t elapsedDays(std::int64_t from, std::int64_t to)
{
    auto day = [](std::int64_t seconds) {
        return seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
    };
    return day(to) - day(from);
}

double initialDifficulty(Rating rating)
{
    return rounded(w[4] - std::exp(w[5] * (int(rating) - 1)) + 1);
}

double nextDifficulty(double difficulty, Rating rating)
{
    const double delta = -w[6] * (int(rating) - 3);
    const double damped = difficulty + rounded(delta * (10 - difficulty) / 9);
    // Mean reversion towards the first difficulty of an easy item.
    return std::clamp(rounded(w[7] * initialDifficulty(Rating::Easy) + (1 - w[7]) * damped), 1.0, 10.0);
}

double recallStability(double d, double s, double r, Rating rating)
{
    const double hardPenalty = rating == Rating::Hard ? w[15] : 1;
    const double easyBonus = rating == Rating::Easy ? w[16] : 1;
    return rounded(std::clamp(s
            * (1
                + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) * (std::exp((1 - r) * w[10]) - 1) * hardPenalty
                    * easyBonus),
        MinStability, MaxStability));
}

// Forgetting never leaves the memory stronger than it was.
double forgetStability(double d, double s, double r)
{
    const double forgotten =
        rounded(std::clamp(w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp((1 - r) * w[14]),
            MinStability, MaxStability));
    return std::min(std::max(rounded(s), MinStability), forgotten);
}

double recallChance(double stability, std::int64_t days)
{
    return rounded(std::pow(1 + factor() * double(days) / stability, decay()));
}

// The memory after a rating, without the interval.
Memory nextMemory(const Memory &memory, Rating rating, std::int64_t at)
{
    Memory next;
    next.lastReview = at;
    if (!memory.stability) {
        next.stability = std::max(w[int(rating) - 1], MinFirstStability);
        next.difficulty = std::clamp(initialDifficulty(rating), 1.0, 10.0);
        return next;
    }
    const double s = *memory.stability;
    const double d = memory.difficulty;
    // Long-term scheduling only: a review the same day is a review after no time, not a step.
    const double r = recallChance(s, std::max<std::int64_t>(0, elapsedDays(memory.lastReview, at)));
    next.stability = rating == Rating::Again ? forgetStability(d, s, r) : recallStability(d, s, r, rating);
    next.difficulty = nextDifficulty(d, rating);
    return next;
}

int intervalDays(double stability)
{
    const double days = stability / factor() * (std::pow(DesiredRetention, 1 / decay()) - 1);
    // Halves round up, as the reference rounds.
    return int(std::clamp(std::floor(days + 0.5), 1.0, double(MaxIntervalDays)));
}

// Each rating gives a longer interval than the one below it, as the reference orders them; unlike
// the reference, never past the longest interval.
std::array<int, 4> orderedIntervals(const std::array<Memory, 4> &next)
{
    std::array<int, 4> days {};
    for (std::size_t i = 0; i < 4; ++i)
        days[i] = intervalDays(*next[i].stability);
    days[0] = std::min(days[0], days[1]);
    for (std::size_t i = 1; i < 4; ++i)
        days[i] = std::max(days[i], days[i - 1] + 1);
    for (int &d : days)
        d = std::min(d, MaxIntervalDays);
    return days;
}

std::array<Memory, 4> allNext(const Memory &memory, std::int64_t at)
{
    std::array<Memory, 4> next;
    for (int rating = 1; rating <= 4; ++rating)
        next[std::size_t(rating - 1)] = nextMemory(memory, Rating(rating), at);
    return next;
}

} // namespace

double retrievability(const Memory &memory, std::int64_t at)
{
    if (!memory.stability)
        return 0;
    return recallChance(*memory.stability, std::max<std::int64_t>(0, elapsedDays(memory.lastReview, at)));
}

Scheduled schedule(const Memory &memory, Rating rating, std::int64_t at)
{
    const std::array<Memory, 4> next = allNext(memory, at);
    const std::size_t chosen = std::size_t(rating) - 1;
    const int days = orderedIntervals(next)[chosen];
    return {next[chosen], days, at + days * SecondsPerDay};
}

std::array<int, 4> intervalsAt(const Memory &memory, std::int64_t at)
{
    return orderedIntervals(allNext(memory, at));
}

bool mastered(const Memory &memory)
{
    return memory.stability && *memory.stability > MasteredStability;
}

} // namespace notebook

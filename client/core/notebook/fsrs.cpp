#include "client/core/notebook/fsrs.h"

#include <algorithm>
#include <cmath>

namespace notebook {

namespace {

constexpr const std::array<double, 21> &w = DefaultWeights;
constexpr double MinStability = 0.001;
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

// Whole days between two times, rounded down as a calendar-free count of 24-hour spans.
std::int64_t elapsedDays(std::int64_t from, std::int64_t to)
{
    const std::int64_t seconds = to - from;
    return seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
}

double clampDifficulty(double d)
{
    return std::clamp(d, 1.0, 10.0);
}

double initialDifficulty(Rating rating)
{
    return w[4] - std::exp(w[5] * (int(rating) - 1)) + 1;
}

double nextDifficulty(double difficulty, Rating rating)
{
    const double delta = -w[6] * (int(rating) - 3);
    const double damped = difficulty + (10 - difficulty) * delta / 9;
    // Mean reversion towards the first difficulty of an easy item.
    return clampDifficulty(w[7] * initialDifficulty(Rating::Easy) + (1 - w[7]) * damped);
}

double recallStability(double d, double s, double r, Rating rating)
{
    const double hardPenalty = rating == Rating::Hard ? w[15] : 1;
    const double easyBonus = rating == Rating::Easy ? w[16] : 1;
    return s
        * (1
            + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) * (std::exp((1 - r) * w[10]) - 1) * hardPenalty
                * easyBonus);
}

double forgetStability(double d, double s, double r)
{
    const double longTerm = w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp((1 - r) * w[14]);
    const double sameDay = s / std::exp(w[17] * w[18]);
    return std::min(longTerm, sameDay);
}

// A second review within a day of the last: the memory has had no time to decay.
double sameDayStability(double s, Rating rating)
{
    double increase = std::exp(w[17] * (int(rating) - 3 + w[18])) * std::pow(s, -w[19]);
    if (rating == Rating::Good || rating == Rating::Easy)
        increase = std::max(increase, 1.0);
    return s * increase;
}

int intervalDays(double stability)
{
    const double days = stability / factor() * (std::pow(DesiredRetention, 1 / decay()) - 1);
    // Halves round to even, as the reference schedule rounds.
    const double whole = std::nearbyint(days);
    return int(std::clamp(whole, 1.0, double(MaxIntervalDays)));
}

} // namespace

double retrievability(const Memory &memory, std::int64_t at)
{
    if (!memory.stability)
        return 0;
    const double days = double(std::max<std::int64_t>(0, elapsedDays(memory.lastReview, at)));
    return std::pow(1 + factor() * days / *memory.stability, decay());
}

Scheduled schedule(const Memory &memory, Rating rating, std::int64_t at)
{
    Memory next;
    if (!memory.stability) {
        next.stability = std::max(w[int(rating) - 1], MinStability);
        next.difficulty = clampDifficulty(initialDifficulty(rating));
    } else {
        const double s = *memory.stability;
        const double d = memory.difficulty;
        double stability;
        if (elapsedDays(memory.lastReview, at) < 1)
            stability = sameDayStability(s, rating);
        else if (rating == Rating::Again)
            stability = forgetStability(d, s, retrievability(memory, at));
        else
            stability = recallStability(d, s, retrievability(memory, at), rating);
        next.stability = std::max(stability, MinStability);
        next.difficulty = nextDifficulty(d, rating);
    }
    next.lastReview = at;
    const int days = intervalDays(*next.stability);
    return {next, days, at + days * SecondsPerDay};
}

std::array<int, 4> intervalsAt(const Memory &memory, std::int64_t at)
{
    std::array<int, 4> days {};
    for (int rating = 1; rating <= 4; ++rating)
        days[std::size_t(rating - 1)] = schedule(memory, Rating(rating), at).intervalDays;
    return days;
}

bool mastered(const Memory &memory)
{
    return memory.stability && *memory.stability > MasteredStability;
}

} // namespace notebook

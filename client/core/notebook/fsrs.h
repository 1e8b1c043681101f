// The review schedule: FSRS-6 with its published default weights, a desired retention of 0.9,
// long-term scheduling only (no same-day learning steps), no random fuzz, whole days.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace notebook {

enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// The published FSRS-6 defaults; w[0..3] are the first stabilities of the four ratings.
inline constexpr std::array<double, 21> DefaultWeights {0.212, 1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,
    1.8722, 0.1666, 0.796, 1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
inline constexpr double DesiredRetention = 0.9;
inline constexpr int MaxIntervalDays = 36500;
// Past this stability (days) an item counts as learnt ("已掌握").
inline constexpr double MasteredStability = 90;

// What the schedule knows of an item's memory; no stability before its first review.
struct Memory {
    std::optional<double> stability;
    double difficulty = 0;
    std::int64_t lastReview = 0; // seconds since the epoch
};

struct Scheduled {
    Memory memory;
    int intervalDays = 0;
    std::int64_t due = 0; // seconds since the epoch: the review's time plus the interval
};

// The memory and the next review after a rating given at `at` (seconds since the epoch).
Scheduled schedule(const Memory &memory, Rating rating, std::int64_t at);

// The intervals (days) the four ratings, again to easy, would give at `at`: what the review's
// buttons show before one is chosen.
std::array<int, 4> intervalsAt(const Memory &memory, std::int64_t at);

// The chance of recalling the item at `at`: 0 before its first review.
double retrievability(const Memory &memory, std::int64_t at);

bool mastered(const Memory &memory);

} // namespace notebook

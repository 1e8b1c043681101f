#include "swf/recognition/ruledtable.h"

#include <algorithm>

namespace swf::recognition {

namespace {

// Darker than this is ink.
constexpr int InkLevel = 128;
// A rule is at least this many pixels long (at three pixels to a stage pixel, 20 stage pixels),
// and at most this many thick.
constexpr int MinRuleLength = 60;
constexpr int MaxRuleThickness = 12;
// Rules meet within this many pixels of each other.
constexpr int Tolerance = 4;
// A cell with fewer ink pixels than this inside its rules is empty.
constexpr int MinCellInk = 12;

// A straight rule: along its length from `from` to `to`, across it from `near` to `far`.
struct Rule {
    int near, far, from, to;
};

bool isInk(const QImage &grey, int x, int y)
{
    return grey.constScanLine(y)[x] < InkLevel;
}

// Runs of ink at least MinRuleLength long, rows (across false) or columns (true), joined with the
// runs of neighbouring rows or columns that they overlap into rules of some thickness.
std::vector<Rule> rulesOf(const QImage &grey, bool vertical)
{
    const int lines = vertical ? grey.width() : grey.height();
    const int length = vertical ? grey.height() : grey.width();
    std::vector<Rule> open, done;
    for (int line = 0; line < lines; ++line) {
        std::vector<Rule> next;
        for (int at = 0; at < length;) {
            if (!(vertical ? isInk(grey, line, at) : isInk(grey, at, line))) {
                ++at;
                continue;
            }
            int end = at;
            while (end < length && (vertical ? isInk(grey, line, end) : isInk(grey, end, line)))
                ++end;
            if (end - at >= MinRuleLength) {
                Rule run {line, line, at, end};
                for (auto it = open.begin(); it != open.end(); ++it) {
                    if (it->from < end && at < it->to) {
                        run = {it->near, line, std::min(it->from, at), std::max(it->to, end)};
                        open.erase(it);
                        break;
                    }
                }
                next.push_back(run);
            }
            at = end;
        }
        done.insert(done.end(), open.begin(), open.end());
        open = std::move(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    std::erase_if(done, [](const Rule &r) { return r.far - r.near >= MaxRuleThickness; });
    std::sort(done.begin(), done.end(), [](const Rule &a, const Rule &b) { return a.near < b.near; });
    return done;
}

int inkIn(const QImage &grey, const QRect &area)
{
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ink += isInk(grey, x, y) ? 1 : 0;
    }
    return ink;
}

} // namespace

std::vector<RuledTable> ruledTables(const QImage &grey)
{
    const std::vector<Rule> across = rulesOf(grey, false), down = rulesOf(grey, true);
    std::vector<RuledTable> tables;
    for (size_t i = 0; i + 1 < across.size(); ++i) {
        const Rule &top = across[i];
        // The next rule below that overlaps it closes the row.
        const auto bottom = std::find_if(across.begin() + qsizetype(i) + 1, across.end(),
            [&](const Rule &r) { return r.near > top.far && r.from < top.to && top.from < r.to; });
        if (bottom == across.end())
            continue;
        std::vector<const Rule *> parts;
        for (const Rule &rule : down) {
            if (rule.from <= top.near + Tolerance && rule.to >= bottom->far - Tolerance
                && rule.near >= std::max(top.from, bottom->from) - Tolerance
                && rule.far <= std::min(top.to, bottom->to) + Tolerance)
                parts.push_back(&rule);
        }
        if (parts.size() < 3)
            continue;
        const QRect row(QPoint(parts.front()->near, top.near), QPoint(parts.back()->far, bottom->far));
        if (tables.empty() || !tables.back().area.adjusted(0, 0, 0, Tolerance).intersects(row))
            tables.push_back({row, {}});
        tables.back().area |= row;
        std::vector<QRect> &cells = tables.back().rows.emplace_back();
        for (size_t p = 0; p + 1 < parts.size(); ++p) {
            const QRect inside(QPoint(parts[p]->far + 1 + Tolerance / 2, top.far + 1 + Tolerance / 2),
                QPoint(parts[p + 1]->near - 1 - Tolerance / 2, bottom->near - 1 - Tolerance / 2));
            if (inside.isValid() && inkIn(grey, inside) >= MinCellInk)
                cells.push_back(inside);
        }
    }
    return tables;
}

} // namespace swf::recognition

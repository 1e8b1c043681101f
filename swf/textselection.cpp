#include "swf/textselection.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <utility>

namespace swf {

namespace {

// How far a box is from a point: first across lines, then along one, so that a point beside a
// line, or past its end, finds that line's characters before those of a line above or below.
std::pair<double, double> distance(const QRectF &box, QPointF at)
{
    const double dx = std::max({box.left() - at.x(), 0.0, at.x() - box.right()});
    const double dy = std::max({box.top() - at.y(), 0.0, at.y() - box.bottom()});
    return {dy, dx};
}

// The units of a line the selection covers: [begin, end).
std::pair<int, int> coveredUnits(const TextLine &line, int lineNumber, const TextSelection &selection)
{
    const int begin = lineNumber == selection.first.line ? selection.first.index : 0;
    const int end = lineNumber == selection.last.line ? selection.last.index + 1 : int(line.text.size());
    return {begin, std::min(end, int(line.text.size()))};
}

} // namespace

std::optional<TextPosition> characterAt(const std::vector<TextLine> &lines, QPointF at)
{
    std::optional<TextPosition> nearest;
    const double far = std::numeric_limits<double>::infinity();
    std::pair<double, double> nearestDistance {far, far};
    for (size_t line = 0; line < lines.size(); ++line) {
        const std::vector<QRectF> &boxes = lines[line].boxes;
        for (size_t index = 0; index < boxes.size(); ++index) {
            const std::pair<double, double> d = distance(boxes[index], at);
            // The first in reading order wins a tie, and a box that holds the point wins at once.
            if (d < nearestDistance) {
                nearestDistance = d;
                nearest = TextPosition {int(line), int(index)};
                if (d == std::pair(0.0, 0.0))
                    return nearest;
            }
        }
    }
    return nearest;
}

std::optional<TextSelection> selectBetween(const std::vector<TextLine> &lines, QPointF from, QPointF to)
{
    const std::optional<TextPosition> a = characterAt(lines, from);
    const std::optional<TextPosition> b = characterAt(lines, to);
    if (!a || !b)
        return std::nullopt;
    return TextSelection {std::min(*a, *b), std::max(*a, *b)};
}

std::optional<TextSelection> selectWhole(const std::vector<TextLine> &lines)
{
    std::optional<TextPosition> first, last;
    for (size_t line = 0; line < lines.size(); ++line) {
        if (lines[line].text.isEmpty())
            continue;
        if (!first)
            first = TextPosition {int(line), 0};
        last = TextPosition {int(line), int(lines[line].text.size()) - 1};
    }
    if (!first)
        return std::nullopt;
    return TextSelection {*first, *last};
}

QString selectedText(const std::vector<TextLine> &lines, const TextSelection &selection)
{
    QStringList parts;
    for (int line = selection.first.line; line <= selection.last.line && line < int(lines.size()); ++line) {
        const auto [begin, end] = coveredUnits(lines[size_t(line)], line, selection);
        if (begin < end)
            parts << lines[size_t(line)].text.mid(begin, end - begin);
    }
    return parts.join('\n');
}

std::vector<QRectF> selectionBoxes(const std::vector<TextLine> &lines, const TextSelection &selection)
{
    std::vector<QRectF> boxes;
    for (int line = selection.first.line; line <= selection.last.line && line < int(lines.size()); ++line) {
        const auto [begin, end] = coveredUnits(lines[size_t(line)], line, selection);
        QRectF covered;
        for (int index = begin; index < end; ++index)
            covered |= lines[size_t(line)].boxes[size_t(index)];
        if (!covered.isEmpty())
            boxes.push_back(covered);
    }
    return boxes;
}

} // namespace swf

#include "pagetext.h"

#include "render.h"
#include "text.h"

#include <QRegularExpression>

#include <algorithm>

namespace swf {
namespace {

// One character where it stands on the stage, with the baseline and height of its text.
struct Piece {
    QString text;
    QRectF box;
    double baseline, height;
};

class Collector {
public:
    explicit Collector(const Movie &movie) : m_movie(movie) {}

    void addList(const DisplayList &list, const QTransform &world, int frame, int nesting)
    {
        for (const auto &[depth, item] : list) {
            if (item.clipDepth || !item.visible)
                continue;
            const Character *c = m_movie.character(item.characterId);
            const QTransform here = item.matrix * world;
            if (const auto *definition = std::get_if<TextDefinition>(c)) {
                if (auto text = m_movie.text(*definition))
                    addText(*text, here);
            } else if (const auto *edit = std::get_if<EditText>(c)) {
                addEditText(*edit, here);
            } else if (const auto *sprite = std::get_if<Sprite>(c); sprite && nesting < MaxNesting) {
                int spriteFrame = spriteFrameAt(sprite->timeline, frame - item.placedFrame);
                addList(displayListAt(sprite->timeline, spriteFrame), here, spriteFrame, nesting + 1);
            }
        }
    }

    std::vector<Piece> pieces;

private:
    void add(const QString &text, const QRectF &box, const QTransform &toStage, double height)
    {
        const QRectF onStage = toStage.mapRect(box);
        pieces.push_back({text, onStage, onStage.bottom() - height * 0.2, height});
    }

    void addText(const Text &text, const QTransform &world)
    {
        const QTransform toStage = text.matrix * world;
        const double scale = std::sqrt(std::abs(toStage.determinant()));
        for (const TextRecord &record : text.records) {
            const Font *font = m_movie.font(record.fontId);
            if (!font)
                continue;
            for (size_t i = 0; i < record.glyphs.size(); ++i) {
                const auto [index, x] = record.glyphs[i];
                if (index >= font->codes.size())
                    continue;
                double next = i + 1 < record.glyphs.size() ? record.glyphs[i + 1].second : x + record.height / 2;
                QRectF box(x, record.y - record.height * 0.8, std::max(1.0, next - x), record.height);
                add(characterOf(*font, font->codes[index], m_movie.header().version), box, toStage,
                    record.height * scale);
            }
        }
    }

    // Edit text is placed as drawn: lines from the top of the field, characters of half the
    // height wide, or the full height for ideographs.
    void addEditText(const EditText &edit, const QTransform &world)
    {
        constexpr double Gutter = 40;
        const double scale = std::sqrt(std::abs(world.determinant()));
        const QStringList lines = QString::fromStdString(edit.text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        double y = edit.bounds.yMin + Gutter;
        for (const QString &line : lines) {
            double x = edit.bounds.xMin + Gutter + edit.leftMargin;
            for (QChar c : line) {
                double width = c.unicode() < 0x2E80 ? edit.height / 2 : edit.height;
                add(QString(c), QRectF(x, y, width, edit.height), world, edit.height * scale);
                x += width;
            }
            y += edit.height * 1.15 + edit.leading;
        }
    }

    const Movie &m_movie;
};

std::vector<TextLine> intoLines(std::vector<Piece> pieces)
{
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.baseline < b.baseline; });
    std::vector<std::vector<Piece>> rows;
    for (Piece &p : pieces) {
        // A line of large letters does not swallow the small ones just below it.
        if (rows.empty() || p.baseline - rows.back().front().baseline > std::min(p.height, rows.back().front().height) / 2)
            rows.emplace_back();
        rows.back().push_back(std::move(p));
    }
    std::vector<TextLine> lines;
    for (auto &row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Piece &a, const Piece &b) { return a.box.left() < b.box.left(); });
        TextLine line;
        for (size_t i = 0; i < row.size(); ++i) {
            const Piece &p = row[i];
            if (i > 0 && p.box.left() - row[i - 1].box.right() > p.height / 3 && !line.text.endsWith(' ')) {
                line.text += ' ';
                line.boxes.push_back(QRectF(row[i - 1].box.topRight(), p.box.bottomLeft()).normalized());
            }
            line.text += p.text;
            line.boxes.insert(line.boxes.end(), size_t(p.text.size()), p.box);
        }
        if (!line.text.trimmed().isEmpty())
            lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

std::vector<TextLine> frameText(const Movie &movie, int frame)
{
    frame = std::clamp(frame, 0, std::max(0, movie.frameCount() - 1));
    Collector collector(movie);
    collector.addList(displayListAt(movie.timeline(), frame), QTransform(), frame, 0);
    return intoLines(std::move(collector.pieces));
}

} // namespace swf

#include "site/movies.h"

#include "site/swfwriter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace site {

namespace {

// Chinese line breaking: what may not start a line (stops and closing marks) and what may not end
// one (opening marks), full-width and ASCII alike.
const QString kNoLineStart = QStringLiteral("。，、；：？！）》」』】〕〗〙〛〉］｝．％”’,.;:?!)]}%");
const QString kNoLineEnd = QStringLiteral("（《「『【〔〖〘〚〈［｛“‘([{");

bool isBlank(QChar c)
{
    return c == ' ' || c == u'\u3000';
}

// Kept whole where they can be: a word of Latin or Greek letters, a number with its exponent
// ("x²"), a blank to fill in ("______"), and a dash or an ellipsis of two ("——", "……").
bool holdsTogether(QChar before, QChar after)
{
    const auto inWord = [](QChar c) {
        return c == '_' || (c.isLetterOrNumber() && c.unicode() < 0x3000); // below the Chinese scripts
    };
    return (inWord(before) && inWord(after)) || (before == after && (after == u'—' || after == u'…'));
}

// Whether a line may end before line[at] by the punctuation rules alone. Blanks between count as
// nothing: "（　　）" stays whole.
bool punctuationAllowsBreak(const QString &line, qsizetype at)
{
    qsizetype next = at, previous = at - 1;
    while (next < line.size() && isBlank(line[next]))
        ++next;
    while (previous > 0 && isBlank(line[previous]))
        --previous;
    return (next == line.size() || !kNoLineStart.contains(line[next])) && !kNoLineEnd.contains(line[previous]);
}

bool mayBreakBefore(const QString &line, qsizetype at)
{
    return punctuationAllowsBreak(line, at) && !holdsTogether(line[at - 1], line[at]);
}

// The last place in (start, end] where a line may end: where the rules allow, else where the
// punctuation allows (a word wider than the line), else end itself.
qsizetype breakBefore(const QString &line, qsizetype start, qsizetype end)
{
    for (const auto allows : {mayBreakBefore, punctuationAllowsBreak}) {
        for (qsizetype at = end; at > start; --at) {
            if (allows(line, at))
                return at;
        }
    }
    return end;
}

} // namespace

QStringList breakLines(const QString &line, qreal width, const std::function<qreal(const QString &)> &advance)
{
    QStringList pieces;
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype end = start + 1;
        while (end < line.size() && advance(line.mid(start, end + 1 - start)) <= width)
            ++end;
        if (end < line.size())
            end = breakBefore(line, start, end);
        qsizetype last = end;
        while (last > start + 1 && isBlank(line[last - 1]))
            --last;
        pieces << line.mid(start, last - start);
        start = end;
        while (start < line.size() && isBlank(line[start]))
            ++start;
    }
    return pieces;
}

namespace {

constexpr int kMargin = 40;
constexpr int kHeadingSize = 26;
constexpr int kLineSize = 17;
constexpr int kColumnLineSize = 14;
constexpr int kLineGap = 12;
const QColor kInk(0x20, 0x20, 0x20);
const QColor kPaper(0xFF, 0xFF, 0xFF);

QFont movieFont(int pixelSize)
{
    QFont font("WenQuanYi Micro Hei");
    font.setPixelSize(pixelSize);
    return font;
}

constexpr qreal kTextWidth = kMovieWidth - 2 * kMargin;
constexpr qreal kColumnGap = 30;
constexpr qreal kColumnWidth = (kTextWidth - kColumnGap) / 2;

// A line cut into pieces that fit a width, by the font's advances.
QStringList wrapped(const QString &line, const QFont &font, qreal width = kTextWidth)
{
    const QFontMetricsF metrics(font);
    return breakLines(line, width, [&metrics](const QString &piece) { return metrics.horizontalAdvance(piece); });
}

// Where a page's words stand: runs of text from the top margin down, then the runs drawn as pictures.
struct PageRuns {
    std::vector<swf::PlacedText> text, pictures;
    QPainterPath rules; // a table's ruled lines, filled
    qreal bottom = 0;
};

constexpr qreal kRule = 1; // a ruled line's width
constexpr qreal kRowHeight = kLineSize + 14;

// Cells of text in ruled rows and columns, the width of the page.
void addTable(const QStringList &rows, bool asPictures, PageRuns &runs, qreal &y)
{
    if (rows.isEmpty())
        return;
    y += kLineGap;
    const qsizetype columns = rows.front().split('|').size();
    const qreal width = kTextWidth;
    const qreal cell = width / qreal(columns);
    const qreal top = y;
    for (const QString &row : rows) {
        const QStringList cells = row.split('|');
        for (qsizetype c = 0; c < cells.size() && c < columns; ++c) {
            if (!cells[c].trimmed().isEmpty())
                (asPictures ? runs.pictures : runs.text)
                    .push_back({QPointF(kMargin + qreal(c) * cell + 8, y + kRowHeight - 9), qreal(kLineSize),
                        cells[c].trimmed()});
        }
        y += kRowHeight;
    }
    for (qsizetype r = 0; r <= rows.size(); ++r)
        runs.rules.addRect(QRectF(kMargin, top + qreal(r) * kRowHeight, width, kRule));
    for (qsizetype c = 0; c <= columns; ++c)
        runs.rules.addRect(QRectF(kMargin + qreal(c) * cell, top, kRule, y - top + kRule));
}

// A triangle with its inscribed circle, as outlines: each ring filled between two paths.
QPainterPath geometryDrawing(const QPointF &at)
{
    QPainterPath drawing;
    drawing.setFillRule(Qt::OddEvenFill);
    const QPolygonF outer {at + QPointF(0, 140), at + QPointF(180, 140), at + QPointF(60, 0), at + QPointF(0, 140)};
    const QPolygonF inner {at + QPointF(5, 137), at + QPointF(173, 137), at + QPointF(61, 9), at + QPointF(5, 137)};
    drawing.addPolygon(outer);
    drawing.addPolygon(inner);
    drawing.addEllipse(at + QPointF(65, 95), 38, 38);
    drawing.addEllipse(at + QPointF(65, 95), 35, 35);
    return drawing;
}

constexpr qreal kDrawingWidth = 180;
constexpr qreal kDrawingHeight = 140;

void addLines(const QStringList &lines, std::vector<swf::PlacedText> &runs, qreal &y, qreal x = kMargin,
    qreal width = kTextWidth, int size = kLineSize)
{
    const QFont lineFont = movieFont(size);
    for (const QString &line : lines) {
        y += kLineGap;
        for (const QString &row : line.split('\n')) {
            for (const QString &piece : wrapped(row, lineFont, width)) {
                y += size + kLineGap / 2;
                runs.push_back({QPointF(x, y), qreal(size), piece});
            }
        }
    }
}

// Two columns side by side from y down, in the smaller type of a two-column paper; y ends below
// the longer.
void addColumns(const QStringList &left, const QStringList &right, std::vector<swf::PlacedText> &runs, qreal &y)
{
    qreal leftEnd = y, rightEnd = y;
    addLines(left, runs, leftEnd, kMargin, kColumnWidth, kColumnLineSize);
    addLines(right, runs, rightEnd, kMargin + kColumnWidth + kColumnGap, kColumnWidth, kColumnLineSize);
    y = std::max(leftEnd, rightEnd);
}

// One line, unwrapped: text runs, and the words in [brackets] as picture runs where they stand.
void addLinesWithPictureWords(const QStringList &lines, PageRuns &runs, qreal &y)
{
    const QFontMetricsF metrics(movieFont(kLineSize));
    static const QRegularExpression pictureWord(QStringLiteral("\\[([^\\]]*)\\]"));
    for (const QString &line : lines) {
        y += kLineGap + kLineSize + kLineGap / 2;
        qreal x = kMargin;
        auto add = [&](std::vector<swf::PlacedText> &to, const QString &words) {
            if (words.isEmpty())
                return;
            to.push_back({QPointF(x, y), qreal(kLineSize), words});
            x += metrics.horizontalAdvance(words);
        };
        qsizetype done = 0;
        for (auto it = pictureWord.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            add(runs.text, line.mid(done, match.capturedStart() - done));
            add(runs.pictures, match.captured(1));
            done = match.capturedEnd();
        }
        add(runs.text, line.mid(done));
    }
}

PageRuns pageRuns(const MoviePage &page)
{
    PageRuns runs;
    qreal y = kMargin + kHeadingSize;
    for (const QString &piece : wrapped(page.heading, movieFont(kHeadingSize))) {
        runs.text.push_back({QPointF(kMargin, y), qreal(kHeadingSize), piece});
        y += kHeadingSize + kLineGap;
    }
    addTable(page.tableRows, page.tableAsPictures, runs, y);
    if (page.rightColumn.isEmpty())
        addLines(page.lines, runs.text, y);
    else
        addColumns(page.lines, page.rightColumn, runs.text, y);
    addLines(page.pictureLines, runs.pictures, y);
    addLinesWithPictureWords(page.linesWithPictureWords, runs, y);
    runs.bottom = y + kLineGap * 2;
    return runs;
}

// Every character the runs use, each once.
QString charactersOf(const std::vector<PageRuns> &pages)
{
    QString characters;
    for (const PageRuns &runs : pages) {
        for (const swf::PlacedText &run : runs.text) {
            for (const QChar c : run.text) {
                if (!characters.contains(c))
                    characters += c;
            }
        }
    }
    return characters;
}

} // namespace

qreal pageBottom(const MoviePage &page)
{
    return pageRuns(page).bottom;
}

QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 70);
    return bytes;
}

std::string pagesMovie(const std::vector<MoviePage> &pages, const QImage &figure, const QString &unnamed)
{
    swf::MovieWriter movie(kMovieWidth, kMovieHeight, kPaper);
    std::vector<PageRuns> runs;
    for (const MoviePage &page : pages)
        runs.push_back(pageRuns(page));
    // The text is real text in an embedded font, so that readers can find words in it.
    const QFont font = movieFont(kLineSize);
    const QString characters = charactersOf(runs);
    const std::uint16_t fontId = movie.defineFont(font, characters, unnamed);
    std::optional<std::uint16_t> bitmap;
    std::uint16_t placedBelow = 0; // depths above the text used by the last page
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::uint16_t text = movie.defineText(fontId, font, characters, runs[i].text, kInk);
        if (i > 0)
            movie.remove(1);
        for (std::uint16_t depth = 2; depth < 2 + placedBelow; ++depth)
            movie.remove(depth);
        movie.place(text, 1);
        std::uint16_t depth = 2;
        for (const swf::PlacedText &run : runs[i].pictures)
            movie.place(movie.defineTextPicture(font, run, kInk, kPaper), depth++);
        const bool withPicture = pages[i].withFigure && !figure.isNull();
        if (withPicture) {
            if (!bitmap)
                bitmap = movie.defineJpeg(jpegOf(figure));
            const QRectF area(kMargin, runs[i].bottom, figure.width(), figure.height());
            movie.place(movie.defineBitmapRect(*bitmap, figure.size(), area), depth++);
        }
        if (pages[i].withDrawing) {
            const qreal left = withPicture ? kMargin + figure.width() + 40 : kMargin;
            movie.place(movie.defineShape(geometryDrawing(QPointF(left, runs[i].bottom + 5)), kInk), depth++);
        }
        if (!runs[i].rules.isEmpty())
            movie.place(movie.defineShape(runs[i].rules, kInk), depth++);
        placedBelow = std::uint16_t(depth - 2);
        movie.stopAndShowFrame();
    }
    return movie.finish(true);
}

QImage figureImage(int seed)
{
    QImage image(240, 150, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF6, 0xFA));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x33, 0x55, 0x99), 2));
    painter.drawLine(20, 130, 225, 130);
    painter.drawLine(20, 130, 20, 10);
    QPolygonF curve;
    for (int x = 0; x <= 200; x += 5) {
        const qreal t = x / 200.0;
        curve << QPointF(20 + x, 130 - 110 * (0.5 + 0.45 * std::sin((seed % 5 + 1) * 3.1416 * t)));
    }
    painter.setPen(QPen(QColor(0xC0, 0x30, 0x30), 3));
    painter.drawPolyline(curve);
    painter.setBrush(QColor(0x30, 0x90, 0x50));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(60 + 30 * (seed % 4), 60), 14, 14);
    return image;
}

} // namespace site

#include "swf/recognition/textreader.h"

#include "swf/recognition/ruledtable.h"
#include "swf/render.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <set>

namespace swf::recognition {

namespace {

// Lines of glyphs are drawn with this many pixels to the text height: what the recognizer
// reads best.
constexpr double LineEmPixels = 40;
// A line image is never wider than this; longer lines are drawn smaller.
constexpr int MaxLineImageWidth = 8000;
// Pictures are drawn at this many pixels to a stage pixel (about 216 dpi for a printed page).
constexpr double PicturePixelsPerStagePixel = 3;
constexpr double TwipsPerPixel = 20;
// A picture no taller than this (in stage pixels) holds a few lines at most.
constexpr double SmallPictureHeight = 80;
// Words read in pictures below this confidence are noise of a photograph, not text.
constexpr float MinPictureWordConfidence = 60;
// A picture standing in a line of text holds words: what is read in it is kept down to this
// confidence (bold Han words are read less surely than the words of a photograph's caption).
constexpr float MinWordInLineConfidence = 30;
// A short token (a letter, a number, a tick) is kept down to this confidence, beside a sure word.
constexpr float MinShortTokenConfidence = 30;
// Lines of text in a picture this many pixels tall, with the space between them, read best.
constexpr double BestLineHeight = 46;
// The paper around a ruled table's cell drawn alone, in pixels.
constexpr int CellMargin = 16;
// A picture holding more than this share of a glyph's ink lies under the text.
constexpr double UnderTextShare = 0.25;
// A plain f advances about half as far as an n of its font (two thirds in a few); an f drawn
// joined with the letters after it (fi, fl, ff, ffi, ffl) as far as an n or more.
constexpr double MinLigatureAdvance = 0.8;

class OverBudget : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool hasCjk(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isCjk);
}

bool hasLetterOrNumber(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString languagesFor(bool chinese)
{
    return chinese ? QStringLiteral("chi_sim") : QStringLiteral("eng");
}

QImage greyOf(const QImage &image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

using Segment = std::vector<const PlacedChar *>;

// What a converter may draw as one glyph and code as its first letter.
bool isLigatureOf(const QString &code, const QString &letters)
{
    static const QStringList ligatures = {
        QStringLiteral("fi"), QStringLiteral("fl"), QStringLiteral("ff"), QStringLiteral("ffi"), QStringLiteral("ffl")};
    return letters.startsWith(code) && ligatures.contains(letters);
}

// A glyph coded f that advances as far as f with more letters, measured against the n of its
// font: recognition says which it is.
bool mayBeLigature(const Movie &movie, const PlacedChar &c)
{
    if (!c.glyph || c.text != QStringLiteral("f"))
        return false;
    const Font *font = movie.font(c.glyph->font);
    if (!font)
        return false;
    const auto n = font->glyphOfCode.find(u'n');
    if (n == font->glyphOfCode.end() || std::max(size_t(c.glyph->index), n->second) >= font->advances.size())
        return false;
    const double reference = font->advances[n->second];
    return reference > 0 && font->advances[c.glyph->index] >= MinLigatureAdvance * reference;
}

// A glyph whose text recognition decides: it has no real code, or its code may stand for more.
bool needsNaming(const Movie &movie, const PlacedChar &c)
{
    return c.glyph && (c.text.isEmpty() || mayBeLigature(movie, c));
}

// The recognizer may read a ligature as its own character ("ﬁ"): the letters it stands for.
QString lettersOf(const QString &reading)
{
    constexpr char16_t FirstLigature = 0xFB00, LastLigature = 0xFB06;
    const bool ligature =
        reading.size() == 1 && reading[0].unicode() >= FirstLigature && reading[0].unicode() <= LastLigature;
    return ligature ? reading.normalized(QString::NormalizationForm_KC) : reading;
}

const QPainterPath *outlineOf(const Movie &movie, const PlacedChar &c)
{
    if (!c.glyph)
        return nullptr;
    const Font *font = movie.font(c.glyph->font);
    return font && c.glyph->index < font->glyphs.size() ? &font->glyphs[c.glyph->index] : nullptr;
}

// A picture standing in a line of text (a word the converter had no font for), as a character
// without a glyph: its height matches a glyph's beside it, and so does its place on the baseline.
// A picture under text (a photograph cut into tiles, a coloured box) is no word of a line.
std::optional<PlacedChar> inLine(const Movie &movie, const QRectF &picture, const FrameLayout &layout)
{
    // Ink touching the picture's edge (a neighbour's box, a bold word set tight) does not count.
    const bool underText = std::any_of(layout.chars.begin(), layout.chars.end(), [&](const PlacedChar &c) {
        const QPainterPath *outline = outlineOf(movie, c);
        const QRectF ink = outline ? c.glyphToStage.mapRect(outline->boundingRect()) : c.box;
        const QRectF shared = ink & picture;
        return !shared.isEmpty() && shared.width() * shared.height() > UnderTextShare * ink.width() * ink.height();
    });
    if (underText)
        return std::nullopt;
    for (const PlacedChar &c : layout.chars) {
        const double height = c.box.height();
        const double overlap = std::min(picture.bottom(), c.box.bottom()) - std::max(picture.top(), c.box.top());
        const double apart = std::max(picture.left() - c.box.right(), c.box.left() - picture.right());
        if (c.glyph && picture.height() >= 0.6 * height && picture.height() <= 1.6 * height
            && overlap >= 0.6 * std::min(picture.height(), height) && apart <= height)
            return PlacedChar {{}, picture, c.baseline, c.height, TextOrigin::Picture, std::nullopt, {}};
    }
    return std::nullopt;
}

// Glyphs of static text, and pictures standing in their lines, in runs along one baseline, split
// where a gap wider than two text heights parts columns of a table: each run that holds a glyph
// to name or a picture is one line image for the recognizer.
std::vector<Segment> segmentsOf(const Movie &movie, const FrameLayout &layout, const std::vector<PlacedChar> &inLines)
{
    Segment glyphs;
    for (const PlacedChar &c : layout.chars) {
        if (c.glyph)
            glyphs.push_back(&c);
    }
    for (const PlacedChar &picture : inLines)
        glyphs.push_back(&picture);
    std::stable_sort(glyphs.begin(), glyphs.end(), [](auto *a, auto *b) { return a->baseline < b->baseline; });
    std::vector<Segment> rows;
    for (const PlacedChar *c : glyphs) {
        if (rows.empty()
            || c->baseline - rows.back().front()->baseline > std::min(c->height, rows.back().front()->height) / 2)
            rows.emplace_back();
        rows.back().push_back(c);
    }
    std::vector<Segment> segments;
    for (Segment &row : rows) {
        std::stable_sort(row.begin(), row.end(), [](auto *a, auto *b) { return a->box.left() < b->box.left(); });
        for (size_t i = 0; i < row.size(); ++i) {
            if (i == 0 || row[i]->box.left() - row[i - 1]->box.right() > 2 * row[i]->height)
                segments.emplace_back();
            segments.back().push_back(row[i]);
        }
    }
    std::erase_if(segments, [&](const Segment &s) {
        return std::none_of(s.begin(), s.end(), [&](auto *c) { return !c->glyph || needsNaming(movie, *c); });
    });
    return segments;
}

void checkTime(const Deadline &deadline, const Budget &budget)
{
    if (deadline.stopped())
        throw OverBudget("stopped");
    if (deadline.passed())
        throw OverBudget(
            QStringLiteral("more than %1 s of recognition").arg(budget.time.count() / 1000.0).toStdString());
}

// A run of glyphs drawn alone, black on white, at the size the recognizer reads best, with the
// pictures that stand in it drawn as the page shows them.
struct LineImage {
    Segment segment;
    QTransform stageToImage;
    QSize size;
    bool chinese = false;
};

std::vector<LineImage> planLines(
    const Movie &movie, const FrameLayout &layout, const std::vector<PlacedChar> &inLines, bool chinesePage)
{
    std::vector<LineImage> lines;
    for (Segment &segment : segmentsOf(movie, layout, inLines)) {
        double em = 0;
        QRectF area;
        QString codes;
        for (const PlacedChar *c : segment) {
            if (!c->glyph)
                area |= c->box;
            else if (const QPainterPath *outline = outlineOf(movie, *c))
                area |= c->glyphToStage.mapRect(outline->boundingRect());
            em = std::max(em, c->height);
            codes += c->text;
        }
        if (area.isEmpty() || em <= 0)
            continue;
        area.adjust(-em / 2, -em / 2, em / 2, em / 2);
        const double scale = std::min(LineEmPixels / em, MaxLineImageWidth / area.width());
        lines.push_back({std::move(segment),
            QTransform::fromTranslate(-area.left(), -area.top()) * QTransform::fromScale(scale, scale),
            QSize(std::max(1, int(area.width() * scale)), std::max(1, int(area.height() * scale))),
            codes.trimmed().isEmpty() ? chinesePage : hasCjk(codes)});
    }
    return lines;
}

// The part of the frame that holds its pictures, drawn once for all of them.
struct PictureImage {
    QTransform stageToImage;
    QSize size;
};

std::optional<PictureImage> planPictures(const std::vector<QRectF> &alone)
{
    if (alone.empty())
        return std::nullopt;
    QRectF area;
    for (const QRectF &picture : alone)
        area |= picture;
    const QSize size = cappedImageSize(QSize(int(area.width() / TwipsPerPixel * PicturePixelsPerStagePixel),
        int(area.height() / TwipsPerPixel * PicturePixelsPerStagePixel)));
    const double scale = double(size.width()) / area.width();
    return PictureImage {
        QTransform::fromTranslate(-area.left(), -area.top()) * QTransform::fromScale(scale, scale), size};
}

// Counted before any work is done, so that a page asking too much costs nothing.
void checkBudget(const Budget &budget, const std::vector<LineImage> &lines, const FrameLayout &layout,
    const std::optional<PictureImage> &pictures)
{
    int64_t pixels = pictures ? int64_t(pictures->size.width()) * pictures->size.height() * 2 : 0;
    for (const LineImage &line : lines)
        pixels += int64_t(line.size.width()) * line.size.height();
    if (int64_t(lines.size() + layout.pictures.size()) > budget.images)
        throw OverBudget(
            QStringLiteral("more than %1 lines and pictures to recognize").arg(budget.images).toStdString());
    if (pixels > budget.pixels)
        throw OverBudget(QStringLiteral("more than %1 megapixels to recognize").arg(budget.pixels >> 20).toStdString());
}

QImage drawLine(const Movie &movie, int frame, const LineImage &line)
{
    QImage image(line.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const PlacedChar *c : line.segment) {
        if (!c->glyph) {
            painter.save();
            painter.setClipRect(line.stageToImage.mapRect(c->box));
            Renderer(movie).paint(painter, frame, line.stageToImage);
            painter.restore();
        } else if (const QPainterPath *outline = outlineOf(movie, *c)) {
            QPainterPath path = (c->glyphToStage * line.stageToImage).map(*outline);
            path.setFillRule(Qt::WindingFill);
            painter.fillPath(path, Qt::black);
        }
    }
    painter.end();
    return greyOf(image);
}

QImage drawPictures(const Movie &movie, int frame, const PictureImage &pictures)
{
    QImage image(pictures.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    Renderer(movie).paint(painter, frame, pictures.stageToImage);
    painter.end();
    return greyOf(image);
}

// A glyph and the recognized characters it was matched with.
struct Match {
    size_t glyph, first, count;
};

// A glyph of a line to be laid against what the recognizer read.
struct LineGlyph {
    const PlacedChar *placed;
    bool mayBeLigature;
};

// The recognizer's characters laid against the line's glyphs by the least edit cost: a glyph
// with a code matches its own character, a glyph without one matches any one character, or
// the letters of a ligature at a little cost, any two letters at a little more; a glyph coded f
// that may be a ligature matches the ligature's letters as freely as its own. Box positions
// drift along a line; the codes around an unnamed glyph do not, so they anchor it.
// Of matches that cost the same, the one nearer where the glyph is drawn wins: a character read
// inside a picture is not taken for the same character coded beside it.
std::vector<Match> align(
    const std::vector<LineGlyph> &glyphs, const std::vector<RecognizedChar> &read, const LineImage &line)
{
    constexpr double Drift = 0.01; // a match's cost for each text height between glyph and reading
    auto apart = [&](const LineGlyph &glyph, size_t first) {
        const QRectF drawn = line.stageToImage.mapRect(glyph.placed->box);
        return Drift * std::abs(drawn.center().x() - QRectF(read[first].box).center().x()) / LineEmPixels;
    };
    constexpr double Miss = 1, Ligature = 0.5, AnyTwo = 0.7, CodedLigature = 1.5;
    constexpr double Never = std::numeric_limits<double>::infinity();
    constexpr size_t MostLetters = 3; // ffi, ffl
    auto matchCost = [&](const LineGlyph &glyph, size_t first, size_t count) {
        QString letters;
        for (size_t k = first; k < first + count; ++k)
            letters += read[k].text;
        const QString &code = glyph.placed->text;
        if (code.isEmpty())
            return count == 1 ? 0 : isLigatureOf(letters.left(1), letters) ? Ligature : count == 2 ? AnyTwo : Never;
        if (glyph.mayBeLigature && isLigatureOf(code, letters))
            return 0.0;
        // The recognizer reads full-width punctuation as its ASCII form.
        const bool same = letters == code || code.normalized(QString::NormalizationForm_KC) == letters;
        return count == 1 ? (same ? 0 : Miss) : count == 2 ? CodedLigature : Never;
    };
    struct Step {
        uint8_t glyphs = 0, reads = 0;
    };
    const size_t n = glyphs.size(), m = read.size();
    std::vector<double> cost((n + 1) * (m + 1), 0);
    std::vector<Step> step((n + 1) * (m + 1));
    auto at = [m](size_t i, size_t j) { return i * (m + 1) + j; };
    for (size_t i = 0; i <= n; ++i) {
        for (size_t j = 0; j <= m; ++j) {
            double &best = cost[at(i, j)];
            best = i == 0 && j == 0 ? 0 : Never;
            auto consider = [&](double c, Step s) {
                if (c < best) {
                    best = c;
                    step[at(i, j)] = s;
                }
            };
            for (size_t k = 1; i > 0 && k <= std::min(j, MostLetters); ++k)
                consider(cost[at(i - 1, j - k)] + matchCost(glyphs[i - 1], j - k, k) + apart(glyphs[i - 1], j - k),
                    {1, uint8_t(k)});
            if (i > 0)
                consider(cost[at(i - 1, j)] + Miss, {1, 0});
            if (j > 0)
                consider(cost[at(i, j - 1)] + Miss, {0, 1});
        }
    }
    std::vector<Match> matches;
    for (size_t i = n, j = m; i > 0 || j > 0;) {
        const Step s = step[at(i, j)];
        if (s.glyphs && s.reads)
            matches.push_back({i - 1, j - s.reads, s.reads});
        i -= s.glyphs;
        j -= s.reads;
    }
    return matches;
}

// The recognizer reads full-width punctuation as its ASCII form; a glyph that advances by
// the text height, as Han characters do, is the full-width one.
QString fullWidthWhereDrawnSo(const QString &reading, const PlacedChar &glyph)
{
    constexpr char16_t FullWidthOffset = 0xFEE0;
    if (reading.size() != 1 || reading[0].unicode() < 0x21 || reading[0].unicode() > 0x7E
        || reading[0].isLetterOrNumber() || glyph.box.width() < 0.8 * glyph.height)
        return reading;
    return QString(QChar(char16_t(reading[0].unicode() + FullWidthOffset)));
}

// The picture of the line that a character read in its image stands in, if any.
// A character stands in a picture when most of its width lies inside: a bold Han character at the
// picture's edge is read a little wider than its picture.
const PlacedChar *inPicture(const LineImage &line, const RecognizedChar &r)
{
    const QRectF read(r.box);
    for (const PlacedChar *c : line.segment) {
        if (c->glyph)
            continue;
        const QRectF picture = line.stageToImage.mapRect(c->box);
        const double inside = std::min(read.right(), picture.right()) - std::max(read.left(), picture.left());
        if (read.center().y() >= picture.top() && read.center().y() <= picture.bottom() && inside > read.width() / 2)
            return c;
    }
    return nullptr;
}

// The picture of the line each character read stands in, if any. The recognizer's boxes of Han
// characters drift by half a character; the codes on both sides of a picture do not: what is read
// between the characters matched with the glyphs before and after a picture is that picture's.
// Where no glyph anchors it, its box says.
std::vector<const PlacedChar *> picturesOf(
    const Movie &movie, const LineImage &line, const std::vector<RecognizedChar> &chars)
{
    std::vector<LineGlyph> glyphs; // spaces are gaps to the recognizer, not characters
    for (const PlacedChar *c : line.segment) {
        if (c->glyph && (c->text.isEmpty() || !c->text.trimmed().isEmpty()))
            glyphs.push_back({c, mayBeLigature(movie, *c)});
    }
    std::vector<size_t> readAt; // the index in chars of each character read
    std::vector<RecognizedChar> read;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (!chars[i].text.trimmed().isEmpty()) {
            readAt.push_back(i);
            read.push_back(chars[i]);
            read.back().text = lettersOf(chars[i].text);
        }
    }
    std::vector<std::optional<size_t>> glyphOf(read.size());
    for (const auto &[glyph, first, count] : align(glyphs, read, line)) {
        for (size_t k = first; k < first + count; ++k)
            glyphOf[k] = glyph;
    }
    std::vector<const PlacedChar *> pictures(chars.size(), nullptr);
    for (size_t j = 0; j < read.size(); ++j) {
        const size_t at = readAt[j];
        pictures[at] = inPicture(line, chars[at]);
        if (glyphOf[j])
            continue;
        double from = -std::numeric_limits<double>::infinity(), to = std::numeric_limits<double>::infinity();
        for (size_t k = j; k-- > 0;) {
            if (glyphOf[k]) {
                from = glyphs[*glyphOf[k]].placed->box.right();
                break;
            }
        }
        for (size_t k = j + 1; k < read.size(); ++k) {
            if (glyphOf[k]) {
                to = glyphs[*glyphOf[k]].placed->box.left();
                break;
            }
        }
        std::vector<const PlacedChar *> between;
        for (const PlacedChar *c : line.segment) {
            if (!c->glyph && c->box.center().x() > from && c->box.center().x() < to)
                between.push_back(c);
        }
        if (between.size() == 1)
            pictures[at] = between.front();
    }
    for (size_t j = 0; j < read.size(); ++j) {
        if (glyphOf[j])
            pictures[readAt[j]] = nullptr;
    }
    return pictures;
}

// What the recognizer read inside the pictures of a line: characters where they are drawn, on the
// line's baseline, of words sure enough whose part in the picture holds a letter or a digit (a
// photograph beside a heading gives noise).
void addPictureWordsOfLine(const LineImage &line, const std::vector<RecognizedChar> &chars,
    const std::vector<const PlacedChar *> &pictures, std::vector<PictureChar> &out)
{
    const QTransform imageToStage = line.stageToImage.inverted();
    for (size_t begin = 0; begin < chars.size();) {
        size_t end = begin;
        QString inside;
        for (; end < chars.size() && chars[end].word == chars[begin].word; ++end)
            inside += pictures[end] ? chars[end].text : QString();
        if (chars[begin].wordConfidence >= MinWordInLineConfidence && hasLetterOrNumber(inside)) {
            for (size_t i = begin; i < end; ++i) {
                if (pictures[i] && !chars[i].text.trimmed().isEmpty())
                    out.push_back({chars[i].text, imageToStage.mapRect(QRectF(chars[i].box)), pictures[i]->baseline,
                        pictures[i]->height});
            }
        }
        begin = end;
    }
}

// Each glyph to name matched with what the recognizer read votes for it.
void addVotes(const Movie &movie, const LineImage &line, const std::vector<RecognizedChar> &chars,
    const std::vector<const PlacedChar *> &pictures, std::vector<std::pair<GlyphKey, RecognizedChar>> &votes)
{
    std::vector<LineGlyph> glyphs; // spaces are gaps to the recognizer, not characters
    for (const PlacedChar *c : line.segment) {
        if (c->glyph && (c->text.isEmpty() || !c->text.trimmed().isEmpty()))
            glyphs.push_back({c, mayBeLigature(movie, *c)});
    }
    std::vector<RecognizedChar> read;
    for (size_t i = 0; i < chars.size(); ++i) {
        const RecognizedChar &r = chars[i];
        if (!r.text.trimmed().isEmpty() && !pictures[i])
            read.push_back({lettersOf(r.text), r.box, r.lineBox, r.baseline, r.word, r.confidence, r.wordConfidence});
    }
    for (const auto &[glyph, first, count] : align(glyphs, read, line)) {
        const PlacedChar &placed = *glyphs[glyph].placed;
        if (!needsNaming(movie, placed))
            continue;
        RecognizedChar vote = read[first];
        for (size_t k = first + 1; k < first + count; ++k) {
            vote.text += read[k].text;
            vote.confidence = std::min(vote.confidence, read[k].confidence);
        }
        vote.text = fullWidthWhereDrawnSo(vote.text, placed);
        votes.emplace_back(*placed.glyph, vote);
    }
}

// A short answer: a letter or two, a number, a tick or a cross. The recognizer is less sure of
// one or two characters standing alone than of a word, and an answer sheet is made of them.
bool isShortToken(const QString &word)
{
    static const QRegularExpression shortToken(QStringLiteral("^[-+]?[\\w√×]{1,3}[.．、]?$"));
    return shortToken.match(word).hasMatch();
}

// The words a picture's reading gives, each with its characters [begin, end).
struct ReadWord {
    size_t begin, end;
    QString text;
    QRectF box; // stage twips
};

std::vector<ReadWord> wordsOf(const std::vector<RecognizedChar> &chars, const QTransform &imageToStage)
{
    std::vector<ReadWord> words;
    for (size_t begin = 0; begin < chars.size();) {
        ReadWord word {begin, begin, {}, {}};
        for (; word.end < chars.size() && chars[word.end].word == chars[begin].word; ++word.end) {
            word.box |= imageToStage.mapRect(QRectF(chars[word.end].box));
            word.text += chars[word.end].text;
        }
        begin = word.end;
        words.push_back(std::move(word));
    }
    return words;
}

// Whether a word read in a picture is kept: a word sure enough, holding a letter or a digit; a short
// token less sure on a line with such a word (or in a table's cell, which holds nothing else);
// punctuation only within a line of words kept.
bool keepsWord(
    const std::vector<RecognizedChar> &chars, const ReadWord &word, bool lineIsSure, bool sameLine, bool inCell)
{
    const float confidence = chars[word.begin].wordConfidence;
    if (confidence >= MinPictureWordConfidence && (hasLetterOrNumber(word.text) || sameLine))
        return true;
    return (lineIsSure || inCell) && confidence >= MinShortTokenConfidence && isShortToken(word.text);
}

// Words read in a picture, sure enough and where no text record stands (those are the codes'
// text drawn over it), with a space between two words of a line unless both sides are Han.
void addPictureWords(const std::vector<RecognizedChar> &chars, const QTransform &imageToStage,
    const FrameLayout &layout, std::vector<PictureChar> &out, bool inCell = false)
{
    auto overText = [&](const QRectF &box) {
        return std::any_of(
            layout.chars.begin(), layout.chars.end(), [&](const PlacedChar &c) { return c.box.intersects(box); });
    };
    const std::vector<ReadWord> words = wordsOf(chars, imageToStage);
    std::set<std::pair<int, int>> sureLines; // by their boxes' top left
    for (const ReadWord &word : words) {
        if (chars[word.begin].wordConfidence >= MinPictureWordConfidence && hasLetterOrNumber(word.text))
            sureLines.insert({chars[word.begin].lineBox.left(), chars[word.begin].lineBox.top()});
    }
    const size_t lineStart = out.size();
    QRect lastLine;
    for (const ReadWord &word : words) {
        const QRect &line = chars[word.begin].lineBox;
        // Punctuation read alone counts only within a line of words kept.
        const bool sameLine = out.size() > lineStart && line == lastLine;
        if (!keepsWord(chars, word, sureLines.contains({line.left(), line.top()}), sameLine, inCell)
            || overText(word.box))
            continue;
        const QRectF lineBox = imageToStage.mapRect(QRectF(line));
        const double baseline = imageToStage.map(QPointF(0, chars[word.begin].baseline)).y();
        if (sameLine && !(isCjk(out.back().text.back()) && isCjk(word.text.front())))
            out.push_back({QStringLiteral(" "), QRectF(out.back().box.topRight(), word.box.bottomLeft()).normalized(),
                baseline, lineBox.height()});
        for (size_t i = word.begin; i < word.end; ++i)
            out.push_back({chars[i].text, imageToStage.mapRect(QRectF(chars[i].box)), baseline, lineBox.height()});
        lastLine = line;
    }
}

// The height of the picture's lines of text, in pixels: the median band of rows holding ink
// between rows holding none.
int lineHeightOf(const QImage &grey)
{
    constexpr int InkLevel = 128;
    std::vector<int> bands;
    int band = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        const bool ink = std::any_of(row, row + grey.width(), [](uchar level) { return level < InkLevel; });
        if (ink)
            ++band;
        if ((!ink || y + 1 == grey.height()) && band > 0) {
            bands.push_back(band);
            band = 0;
        }
    }
    if (bands.empty())
        return 0;
    std::nth_element(bands.begin(), bands.begin() + qsizetype(bands.size() / 2), bands.end());
    return bands[bands.size() / 2];
}

// Reads a picture's image shrunk so that its lines are about as tall as the recognizer reads best:
// a sheet scanned at 150 dpi drawn three times over gives letters it reads worse, short ones
// worst. Pictures are never read smaller than half their drawn size (small print in a photograph).
std::vector<RecognizedChar> readAtBestSize(Ocr &ocr, const QImage &image, Layout layout, const Deadline &deadline)
{
    const int lineHeight = lineHeightOf(image);
    const double scale = lineHeight > 0 ? std::clamp(BestLineHeight / lineHeight, 0.5, 1.0) : 1.0;
    if (scale >= 1)
        return ocr.read(image, layout, deadline);
    std::vector<RecognizedChar> chars =
        ocr.read(image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), layout, deadline);
    const QTransform back = QTransform::fromScale(1 / scale, 1 / scale);
    for (RecognizedChar &c : chars) {
        c.box = back.mapRect(QRectF(c.box)).toAlignedRect();
        c.lineBox = back.mapRect(QRectF(c.lineBox)).toAlignedRect();
        c.baseline = int(c.baseline / scale);
    }
    return chars;
}

// A row of a ruled table drawn without its rules: its cells side by side, parted by white wide
// enough that no word runs from one cell into the next, with a margin of paper around them.
struct RowStrip {
    QImage image;
    std::vector<int> cellLefts; // where each cell of the row starts in the strip
};

RowStrip stripOf(const QImage &picture, const std::vector<QRect> &cells)
{
    int height = 0, width = CellMargin;
    for (const QRect &cell : cells)
        height = std::max(height, cell.height());
    RowStrip strip;
    for (const QRect &cell : cells) {
        strip.cellLefts.push_back(width);
        width += cell.width() + std::max(CellMargin, height);
    }
    strip.image = QImage(width, height + 2 * CellMargin, QImage::Format_Grayscale8);
    strip.image.fill(255);
    QPainter painter(&strip.image);
    for (size_t i = 0; i < cells.size(); ++i)
        painter.drawImage(QPoint(strip.cellLefts[i], CellMargin), picture, cells[i]);
    return strip;
}

// What was read in a row's strip, moved back to where each character's cell stands in the picture.
// Each cell's characters get a line of their own, so that no space is read across a rule.
std::vector<RecognizedChar> inCells(
    std::vector<RecognizedChar> chars, const RowStrip &strip, const std::vector<QRect> &cells)
{
    for (RecognizedChar &c : chars) {
        const auto after = std::upper_bound(strip.cellLefts.begin(), strip.cellLefts.end(), c.box.center().x());
        const size_t cell = size_t(std::max<std::ptrdiff_t>(0, after - strip.cellLefts.begin() - 1));
        const QPoint offset(cells[cell].left() - strip.cellLefts[cell], cells[cell].top() - CellMargin);
        c.box.translate(offset);
        c.lineBox = QRect(cells[cell].left(), c.lineBox.top() + offset.y(), cells[cell].width(), c.lineBox.height());
        c.baseline += offset.y();
    }
    return chars;
}

} // namespace

struct TextReader::PageResult {
    std::vector<std::pair<GlyphKey, RecognizedChar>> votes;
    std::vector<PictureChar> pictureChars;
};

TextReader::TextReader(std::shared_ptr<const Movie> movie, QString movieKey, const QString &cacheFolder, Budget budget)
    : m_movie(std::move(movie))
    , m_key(std::move(movieKey))
    , m_cache(cacheFolder.isEmpty() ? std::nullopt : std::optional<RecognitionCache>(cacheFolder))
    , m_budget(budget)
    , m_state(m_cache ? m_cache->load(m_key).value_or(MovieRecognition {}) : MovieRecognition {})
{
}

TextReader::~TextReader() = default;

bool TextReader::needsRecognition(const FrameLayout &layout, int frame) const
{
    if (m_state.readFrames.contains(frame))
        return false;
    if (!layout.pictures.empty())
        return true;
    return std::any_of(layout.chars.begin(), layout.chars.end(),
        [&](const PlacedChar &c) { return needsNaming(*m_movie, c) && !m_state.reading(*c.glyph); });
}

PageText TextReader::compose(FrameLayout layout, int frame) const
{
    std::lock_guard lock(m_stateMutex);
    for (PlacedChar &c : layout.chars) {
        if (!needsNaming(*m_movie, c))
            continue;
        // A real code wins, unless recognition reads it again and again as a ligature it starts.
        const std::optional<QString> reading = m_state.reading(*c.glyph);
        if (reading && (c.text.isEmpty() || isLigatureOf(c.text, *reading))) {
            c.text = *reading;
            c.origin = TextOrigin::Shape;
        }
    }
    if (auto it = m_state.pictureChars.find(frame); it != m_state.pictureChars.end()) {
        for (const PictureChar &p : it->second)
            layout.chars.push_back({p.text, p.box, p.baseline, p.height, TextOrigin::Picture, std::nullopt, {}});
    }
    return {intoLines(std::move(layout.chars)), true, {}, layout.cut};
}

std::optional<PageText> TextReader::knownText(int frame) const
{
    FrameLayout layout = frameLayout(*m_movie, frame);
    std::unique_lock lock(m_stateMutex);
    const bool needed = needsRecognition(layout, frame);
    lock.unlock();
    return needed ? std::nullopt : std::optional<PageText>(compose(std::move(layout), frame));
}

PageText TextReader::read(int frame, const std::atomic_bool *stop)
{
    std::lock_guard readLock(m_readMutex);
    frame = std::clamp(frame, 0, std::max(0, m_movie->frameCount() - 1));
    FrameLayout layout = frameLayout(*m_movie, frame);
    std::unique_lock lock(m_stateMutex);
    const bool needed = needsRecognition(layout, frame);
    lock.unlock();
    if (!needed)
        return compose(std::move(layout), frame);
    const Deadline deadline(m_budget.time, stop);
    PageResult result;
    try {
        result = recognize(layout, frame, deadline);
    } catch (const std::exception &e) {
        PageText text = compose(std::move(layout), frame);
        text.complete = false;
        text.note = QStringLiteral("recognition gave up, only the codes' text is given: %1")
                        .arg(QString::fromStdString(e.what()));
        return text;
    }
    {
        std::lock_guard lock(m_stateMutex);
        for (const auto &[glyph, recognized] : result.votes)
            m_state.vote(glyph, recognized.text, recognized.confidence);
        if (!result.pictureChars.empty())
            m_state.pictureChars[frame] = std::move(result.pictureChars);
        m_state.readFrames.insert(frame);
    }
    PageText text = compose(std::move(layout), frame);
    text.note = keep();
    return text;
}

QString TextReader::keep()
{
    if (!m_cache)
        return {};
    std::unique_lock lock(m_stateMutex);
    const MovieRecognition state = m_state;
    lock.unlock();
    try {
        m_cache->save(m_key, state);
        return {};
    } catch (const std::exception &e) {
        return QStringLiteral("the recognized text is not kept: %1").arg(QString::fromStdString(e.what()));
    }
}

Ocr &TextReader::engine(const QString &languages)
{
    std::unique_ptr<Ocr> &engine = m_engines[languages];
    if (!engine)
        engine = std::make_unique<Ocr>(languages);
    return *engine;
}

TextReader::PageResult TextReader::recognize(const FrameLayout &layout, int frame, const Deadline &deadline)
{
    QString codes;
    for (const PlacedChar &c : layout.chars)
        codes += c.text;
    const bool chinesePage = hasCjk(codes);
    std::vector<PlacedChar> inLines;
    std::vector<QRectF> alone;
    for (const QRectF &picture : layout.pictures) {
        if (std::optional<PlacedChar> word = inLine(*m_movie, picture, layout))
            inLines.push_back(*word);
        else
            alone.push_back(picture);
    }
    const std::vector<LineImage> lines = planLines(*m_movie, layout, inLines, chinesePage);
    const std::optional<PictureImage> pictures = planPictures(alone);
    checkBudget(m_budget, lines, layout, pictures);

    PageResult result;
    for (const LineImage &line : lines) {
        checkTime(deadline, m_budget);
        const auto chars =
            engine(languagesFor(line.chinese)).read(drawLine(*m_movie, frame, line), Layout::Line, deadline);
        checkTime(deadline, m_budget);
        const std::vector<const PlacedChar *> pictures = picturesOf(*m_movie, line, chars);
        addVotes(*m_movie, line, chars, pictures, result.votes);
        addPictureWordsOfLine(line, chars, pictures, result.pictureChars);
    }
    if (!pictures)
        return result;
    const QImage page = drawPictures(*m_movie, frame, *pictures);
    const QString languages =
        chinesePage || codes.trimmed().isEmpty() ? QStringLiteral("chi_sim+eng") : QStringLiteral("eng");
    for (const QRectF &area : alone) {
        checkTime(deadline, m_budget);
        const QRect crop = pictures->stageToImage.mapRect(area).toAlignedRect() & page.rect();
        QImage picture = page.copy(crop);
        const QTransform imageToStage =
            (pictures->stageToImage * QTransform::fromTranslate(-crop.left(), -crop.top())).inverted();
        readRuledTables(picture, imageToStage, layout, languages, deadline, result);
        // Words scattered over a sheet, short answers among them, are found where the recognizer's
        // own page layout drops them; order comes from where they stand.
        const Layout kind = area.height() / TwipsPerPixel <= SmallPictureHeight ? Layout::Block : Layout::Sparse;
        const auto chars = readAtBestSize(engine(languages), picture, kind, deadline);
        checkTime(deadline, m_budget);
        addPictureWords(chars, imageToStage, layout, result.pictureChars);
    }
    return result;
}

void TextReader::readRuledTables(QImage &picture, const QTransform &imageToStage, const FrameLayout &layout,
    const QString &languages, const Deadline &deadline, PageResult &result)
{
    for (const RuledTable &table : ruledTables(picture)) {
        for (const std::vector<QRect> &cells : table.rows) {
            if (cells.empty())
                continue;
            checkTime(deadline, m_budget);
            const RowStrip strip = stripOf(picture, cells);
            const auto chars = readAtBestSize(engine(languages), strip.image, Layout::Line, deadline);
            checkTime(deadline, m_budget);
            addPictureWords(inCells(chars, strip, cells), imageToStage, layout, result.pictureChars, true);
        }
        // The rest of the picture is read without the table.
        QPainter painter(&picture);
        painter.fillRect(table.area, Qt::white);
    }
}

} // namespace swf::recognition

/*
 * Builds practice sheets from notebook items and draws them on paged devices. sheetQuestions turns
 * each item's pieces into SheetPieces, parsing each movie file once and reading each page's text
 * once through recognition. paintSheet then lays them down a device through Layout: first the
 * header, then each question's pieces numbered from 1, then optionally the answers starting on a
 * page of their own. Layout holds the current height on the page, and the first page that cannot
 * be started ends the drawing with an error. writeSheet runs paintSheet on an A4 PDF writer over a
 * save file and commits the file only when the drawing succeeded.
 */
#include "client/core/notebook/sheet.h"

#include "swf/paper.h"
#include "swf/pdfexport.h"
#include "swf/recognition/recognitioncache.h"
#include "swf/recognition/textreader.h"
#include "swf/render.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

#include <map>

namespace notebook {

namespace {

// Lengths are in twips, so that a piece's stage twips map onto the page unscaled: the PDF writer
// counts in them (swf::pdfWriterOnto), a printer's dots are scaled to them.
constexpr double Margin = 1134; // 2 cm
// Left column kept for the question's number; every piece and note starts to its right.
constexpr double NumberWidth = 600;
constexpr double PieceGap = 120;
constexpr double QuestionGap = 400;
constexpr double WritingSpace = 2800; // about 5 cm

// Pixel size is in the painter's units, which Layout scales to twips, so 220 gives 11 pt text and
// 360 gives 18 pt; int() drops any fraction.
QFont sheetFont(double twips, bool bold = false)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(int(twips));
    font.setBold(bold);
    return font;
}

// Lays questions down the pages, starting a page when the next piece does not fit.
class Layout {
public:
    // The page is measured in twips: on A4 at 1200 dpi, about 9921 dots wide times 1.2 twips per
    // dot gives about 11906 twips. Drawing starts one margin down.
    Layout(QPagedPaintDevice &device, QPainter &painter)
        : m_device(device)
        , m_painter(painter)
        , m_page(0, 0, device.width() * twipsPerDot(device), device.height() * twipsPerDot(device))
        , m_y(Margin)
    {
        // After this scale, one painter unit is one twip, so all the layout lengths apply directly
        // on any device resolution.
        m_painter.scale(1 / twipsPerDot(device), 1 / twipsPerDot(device));
    }

    // Vertical resolution is used for both axes.
    static double twipsPerDot(const QPaintDevice &device) { return 1440.0 / device.logicalDpiY(); }

    // When the device refuses a page, the page count and height stay as they were and false is
    // passed up to stop the sheet.
    bool newPage()
    {
        if (!m_device.newPage())
            return false;
        ++m_pages;
        m_y = Margin;
        return true;
    }

    double width() const { return m_page.width() - 2 * Margin; }
    double bottom() const { return m_page.height() - Margin; }
    double &y() { return m_y; }
    int pages() const { return m_pages; }

    // Room for height below the current place, on this page or a new one.
    bool makeRoom(double height)
    {
        // Something that does not fit at the very top of a page would not fit on a new one either,
        // so it is drawn there and runs past the bottom instead of opening empty pages.
        if (m_y + height <= bottom() || m_y <= Margin)
            return true;
        return newPage();
    }

    // Draws at the page top without asking for room: the bold title centred, then the date on the
    // left and the name and score blanks on the right of one row, then a rule.
    void header(const SheetOptions &options)
    {
        const QFont title = sheetFont(360, true);
        m_painter.setFont(title);
        m_painter.setPen(Qt::black);
        const double titleHeight = QFontMetricsF(title).height();
        m_painter.drawText(QRectF(Margin, m_y, width(), titleHeight), Qt::AlignHCenter | Qt::AlignTop, options.title);
        m_y += titleHeight + 160;
        const QFont line = sheetFont(220);
        m_painter.setFont(line);
        const double lineHeight = QFontMetricsF(line).height();
        const QRectF row(Margin, m_y, width(), lineHeight);
        m_painter.drawText(row, Qt::AlignLeft | Qt::AlignTop,
            QStringLiteral("日期：%1").arg(options.date.toString(QStringLiteral("yyyy年M月d日"))));
        m_painter.drawText(
            row, Qt::AlignRight | Qt::AlignTop, QStringLiteral("姓名：＿＿＿＿＿＿＿＿　得分：＿＿＿＿＿＿"));
        m_y += lineHeight + 120;
        m_painter.drawLine(QPointF(Margin, m_y), QPointF(Margin + width(), m_y));
        m_y += 240;
    }

    void heading(const QString &text)
    {
        const QFont font = sheetFont(300, true);
        m_painter.setFont(font);
        const double height = QFontMetricsF(font).height();
        m_painter.drawText(QRectF(Margin, m_y, width(), height), Qt::AlignLeft | Qt::AlignTop, text);
        m_y += height + 200;
    }

    // Draws at the given top and leaves the current height alone, so the piece or note beside it
    // sets the advance.
    void number(int n, double top)
    {
        const QFont font = sheetFont(220, true);
        m_painter.setFont(font);
        m_painter.drawText(QRectF(Margin, top, NumberWidth, QFontMetricsF(font).height()), Qt::AlignLeft | Qt::AlignTop,
            QStringLiteral("%1.").arg(n));
    }

    // Advances by a single line height; callers reserve the room first.
    void note(const QString &text)
    {
        const QFont font = sheetFont(220);
        m_painter.setFont(font);
        const double height = QFontMetricsF(font).height();
        m_painter.drawText(
            QRectF(Margin + NumberWidth, m_y, width() - NumberWidth, height), Qt::AlignLeft | Qt::AlignTop, text);
        m_y += height;
    }

    // Draws a piece at its natural size, or smaller to fit the width (and the page's height).
    bool piece(const SheetPiece &piece, const swf::Renderer &renderer, int number)
    {
        // Empty boxes draw nothing but count as success, so the sheet goes on.
        if (piece.box.width() <= 0 || piece.box.height() <= 0)
            return true;
        const double available = width() - NumberWidth;
        // Never enlarges: a piece 12000 twips wide with 11906 − 2268 − 600 = 9038 available gets
        // scale 0.753.
        double scale = std::min(1.0, available / piece.box.width());
        // Also caps the height at one page between its margins, so a piece always fits once a new
        // page is started.
        scale = std::min(scale, (bottom() - Margin) / piece.box.height());
        const double height = piece.box.height() * scale;
        if (!makeRoom(height))
            return false;
        // Only the first piece of a question is given a number (callers pass 0 for the rest).
        if (number > 0)
            this->number(number, m_y);
        const QRectF target(Margin + NumberWidth, m_y, piece.box.width() * scale, height);
        // The renderer and the text layer take the whole way to the device's dots.
        const QTransform stageToPage = QTransform::fromTranslate(-piece.box.left(), -piece.box.top())
            * QTransform::fromScale(scale, scale) * QTransform::fromTranslate(target.left(), target.top())
            * m_painter.worldTransform();
        // Save and restore keep the clip to this piece's drawing; the text layer is limited by
        // linesInside instead.
        m_painter.save();
        m_painter.setClipRect(target);
        renderer.paint(m_painter, piece.frame, stageToPage);
        m_painter.restore();
        swf::drawTextLayer(m_painter, linesInside(piece.lines, piece.box), stageToPage);
        m_y += height + PieceGap;
        return true;
    }

private:
    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    QRectF m_page;
    double m_y;
    int m_pages = 1;
};

} // namespace

// Keeps a character when the centre of its box lies in the box, pairing text and boxes by index up
// to the shorter of the two. Missing origins count as Code, and lines left with only whitespace
// are dropped.
std::vector<swf::TextLine> linesInside(const std::vector<swf::TextLine> &lines, const QRectF &box)
{
    std::vector<swf::TextLine> inside;
    for (const swf::TextLine &line : lines) {
        swf::TextLine kept;
        for (std::size_t i = 0; i < line.boxes.size() && qsizetype(i) < line.text.size(); ++i) {
            if (!box.contains(line.boxes[i].center()))
                continue;
            kept.text += line.text.at(qsizetype(i));
            kept.boxes.push_back(line.boxes[i]);
            kept.origins.push_back(i < line.origins.size() ? line.origins[i] : swf::TextOrigin::Code);
        }
        if (!kept.text.trimmed().isEmpty())
            inside.push_back(std::move(kept));
    }
    return inside;
}

SheetOutcome paintSheet(
    QPagedPaintDevice &device, const std::vector<SheetQuestion> &questions, const SheetOptions &options)
{
    SheetOutcome outcome;
    if (questions.empty()) {
        outcome.error = QStringLiteral("no question to write");
        return outcome;
    }
    // The renderers, with the fonts they made, outlive the painter: a PDF's fonts are written last.
    std::map<const swf::Movie *, std::unique_ptr<swf::Renderer>> renderers;
    // One renderer for each movie, made on its first piece and shared by every later piece of that
    // movie.
    auto rendererOf = [&](const SheetPiece &piece) -> const swf::Renderer & {
        auto &renderer = renderers[piece.movie.get()];
        if (!renderer)
            renderer = std::make_unique<swf::Renderer>(*piece.movie);
        return *renderer;
    };
    QPainter painter;
    if (!painter.begin(&device)) {
        outcome.error = QStringLiteral("cannot draw on the device");
        return outcome;
    }
    // The painter must already be begun, since Layout scales it.
    Layout layout(device, painter);
    layout.header(options);
    bool fine = true;
    // fine ends both the question loop and the piece loop at the first page that cannot be
    // started.
    for (std::size_t n = 0; fine && n < questions.size(); ++n) {
        const std::vector<SheetPiece> &pieces = questions[n].question;
        for (std::size_t i = 0; fine && i < pieces.size(); ++i)
            fine = layout.piece(pieces[i], rendererOf(pieces[i]), i == 0 ? int(n) + 1 : 0);
        if (options.writingSpace) {
            fine = fine && layout.makeRoom(WritingSpace);
            layout.y() += WritingSpace;
        }
        layout.y() += QuestionGap;
    }
    // No answers section is drawn when no question has an answer, even if asked for.
    const bool anyAnswer =
        std::any_of(questions.begin(), questions.end(), [](const SheetQuestion &q) { return !q.answer.empty(); });
    if (fine && options.answers && anyAnswer) {
        // Answers always begin on a fresh page under their own heading.
        fine = layout.newPage();
        layout.heading(QStringLiteral("答案"));
        for (std::size_t n = 0; fine && n < questions.size(); ++n) {
            const std::vector<SheetPiece> &pieces = questions[n].answer;
            // A question without an answer still gets its number, with a note in place of the
            // answer.
            if (pieces.empty()) {
                fine = layout.makeRoom(400);
                layout.number(int(n) + 1, layout.y());
                layout.note(QStringLiteral("（无答案）"));
            }
            for (std::size_t i = 0; fine && i < pieces.size(); ++i)
                fine = layout.piece(pieces[i], rendererOf(pieces[i]), i == 0 ? int(n) + 1 : 0);
            layout.y() += QuestionGap;
        }
    }
    painter.end();
    // Only starting a page can fail during layout, hence the single message.
    if (!fine) {
        outcome.error = QStringLiteral("cannot start a new page");
        return outcome;
    }
    outcome.written = true;
    // Counts from 1 for the first page, plus each page started.
    outcome.pages = layout.pages();
    return outcome;
}

// Checks for empty input here too, so no file is opened when there is nothing to write.
SheetOutcome writeSheet(const QString &path, const std::vector<SheetQuestion> &questions, const SheetOptions &options)
{
    SheetOutcome outcome;
    if (questions.empty()) {
        outcome.error = QStringLiteral("no question to write");
        return outcome;
    }
    QSaveFile file(path);
    // On failure the writer is null and the error is already set in outcome.
    const std::unique_ptr<QPdfWriter> writer = swf::pdfWriterOnto(file, options.title, outcome.error);
    if (!writer)
        return outcome;
    writer->setPageSize(QPageSize(QPageSize::A4));
    // Zero margins make the writer's page the whole A4 sheet, leaving Layout's Margin as the only
    // margin.
    writer->setPageMargins(QMarginsF());
    outcome = paintSheet(*writer, questions, options);
    // Without a commit the save file leaves any existing file at path untouched. The message
    // prefers paintSheet's error and otherwise gives the file's.
    if (!outcome.written || !file.commit()) {
        outcome.written = false;
        outcome.error = QStringLiteral("cannot write %1: %2")
                            .arg(path, outcome.error.isEmpty() ? file.errorString() : outcome.error);
    }
    return outcome;
}

std::vector<SheetQuestion> sheetQuestions(const Notebook &notebook, const std::vector<Item> &items,
    const QString &recognitionFolder, const std::atomic_bool *stop)
{
    struct Source {
        std::shared_ptr<const swf::Movie> movie;
        std::unique_ptr<swf::recognition::TextReader> reader;
    };
    std::map<QString, Source> sources;
    std::map<std::pair<QString, int>, std::vector<swf::TextLine>> pages;
    auto pieceOf = [&](const Piece &piece) {
        // Movies are keyed by their name; a source without a reader has not been loaded yet.
        Source &source = sources[piece.movie];
        if (!source.reader) {
            QFile file(notebook.movieFile(piece.movie));
            if (!file.open(QIODevice::ReadOnly))
                throw NotebookError(
                    failure::Kind::ReadFailed, file.fileName(), "cannot read " + file.fileName().toStdString());
            const QByteArray bytes = file.readAll();
            try {
                source.movie = std::make_shared<const swf::Movie>(swf::Movie::parse(bytes));
                source.reader = std::make_unique<swf::recognition::TextReader>(
                    source.movie, swf::recognition::movieKey(bytes), recognitionFolder);
            } catch (const swf::ParseError &error) {
                // Parse failures are reported as a damaged movie file, not as a read failure.
                throw NotebookError(
                    failure::Kind::Damaged, file.fileName(), file.fileName().toStdString() + ": " + error.what());
            }
        }
        // Page text is cached by movie and frame, so several pieces from one page cost one
        // recognition.
        auto page = pages.find({piece.movie, piece.frame});
        if (page == pages.end()) {
            swf::recognition::PageText text = source.reader->read(piece.frame, stop);
            // A stop is checked after the read and throws before caching, so text read while
            // stopping is never kept.
            if (stop && *stop)
                throw NotebookError(failure::Kind::Other, {}, "stopped before the sheet's pages were read");
            page = pages.emplace(std::pair {piece.movie, piece.frame}, std::move(text.lines)).first;
        }
        // Each piece carries the whole page's lines; only those inside its box are written, when
        // it is drawn.
        return SheetPiece {source.movie, piece.frame, QRectF(piece.box), page->second};
    };
    std::vector<SheetQuestion> questions;
    // Items keep their order, which fixes the numbers they get on the sheet.
    for (const Item &item : items) {
        SheetQuestion question;
        for (const Piece &piece : item.question)
            question.question.push_back(pieceOf(piece));
        for (const Piece &piece : item.answer)
            question.answer.push_back(pieceOf(piece));
        questions.push_back(std::move(question));
    }
    return questions;
}

} // namespace notebook

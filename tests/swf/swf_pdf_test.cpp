// Movies written as PDF and read back with poppler's tools, as a PDF viewer reads them: pages that
// show what the reader shows, vectors kept as vectors, bitmaps whole, a text layer to find and
// copy from in reading order, ranges and answer sheets, and a file replaced only when complete.
#include "site/movies.h"
#include "swf/fontfile.h"
#include "swf/pdfexport.h"
#include "swf/recognition/textreader.h"
#include "swf/render.h"
#include "tests/support/testpaths.h"
#include "tests/swf/swfbuilder.h"

#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Exit code and standard output of one finished tool; standard error is not kept, so only what a
// poppler tool prints to standard output reaches the parsers below.
struct Run {
    int exitCode = -1;
    QString output;
};

// Blocks with no time limit, since -1 tells waitForFinished to wait for good, and reads standard
// output once the process ends, decoded as UTF-8 so Chinese text from pdftotext compares as
// QString.
Run run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(-1);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

// Wraps the parsed movie in a shared pointer to a const Movie, so PDF parts and the text callbacks
// that capture it share one copy; a parse error is not caught here.
std::shared_ptr<const swf::Movie> movieOf(const QByteArray &file)
{
    return std::make_shared<const swf::Movie>(swf::Movie::parse(file));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // EXPECT rather than ASSERT: a file that cannot be opened marks the test failed but still
    // returns, with empty bytes for the caller.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QByteArray bytesOf(const std::string &file)
{
    // The explicit length keeps the whole generated movie, zero bytes included, where a plain char
    // pointer would stop at the first zero.
    return QByteArray(file.data(), qsizetype(file.size()));
}

// A part whose text layer is what the codes give.
swf::PdfPart codesPart(std::shared_ptr<const swf::Movie> movie, int first = 0, int last = -1)
{
    // Frames first to last, with last defaulting to -1, which the tests below use for every frame;
    // the callback holds its own copy of the shared pointer, so the movie lives as long as the
    // part, and it asks frameText for the text the character codes give.
    swf::PdfPart part {movie, first, last, {}};
    part.text = [movie](int frame) { return swf::frameText(*movie, frame); };
    return part;
}

swf::PdfOutcome write(const QString &path, std::vector<swf::PdfPart> parts)
{
    // Each job here carries the same title and no progress callback; the outcome comes back whole
    // so tests can check written, pages and error.
    swf::PdfJob job;
    job.title = QStringLiteral("test");
    job.parts = std::move(parts);
    return swf::writePdf(path, job);
}

QString pageText(const QString &pdf, int page)
{
    // The same first and last page limit pdftotext to one page, and the final "-" sends its text
    // to standard output.
    return run(PDFTOTEXT, {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"}).output;
}

// "W x H" of each page, in points, as pdfinfo gives them.
QStringList pageSizes(const QString &pdf)
{
    // Given a page range, pdfinfo prints one "Page N size" line per page; 999 stands above any
    // page count written here, and the pattern keeps only the "600 x 800" part of each line.
    const Run info = run(PDFINFO, {"-f", "1", "-l", "999", pdf});
    QStringList sizes;
    const QRegularExpression size(QStringLiteral("Page +\\d+ size: +([\\d.]+ x [\\d.]+) pts"));
    for (auto it = size.globalMatch(info.output); it.hasNext();)
        sizes << it.next().captured(1);
    return sizes;
}

// The rows of pdfimages -list below its two heading lines: one for each picture in the file.
QStringList images(const QString &pdf)
{
    // pdfimages -list prints a heading row and a rule of dashes before its rows, which mid(2)
    // drops, so a file without pictures gives an empty list.
    return run(PDFIMAGES, {"-list", pdf}).output.split('\n', Qt::SkipEmptyParts).mid(2);
}

// What pngdiff.py says of two pictures: its PSNR in dB.
double psnr(const QString &expected, const QString &actual)
{
    const Run diff = run(PYTHON, {PNGDIFF, expected, actual});
    const auto match = QRegularExpression(QStringLiteral("psnr=([\\d.]+|inf)dB")).match(diff.output);
    EXPECT_TRUE(match.hasMatch()) << diff.output.toStdString();
    return match.captured(1) == "inf" ? INFINITY : match.captured(1).toDouble();
}

// PSNR of two pictures of one size, as pngdiff.py measures it, for a figure only printed.
double psnrOf(const QImage &a, const QImage &b)
{
    // Red, green and blue count and alpha does not; only a's size is walked, so b must be at least
    // as large. For a 1 by 1 picture whose red differs by 255, squares is 65025, mse 21675 and the
    // result 10 log10(3), about 4.8 dB.
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int d : {qRed(p[x]) - qRed(q[x]), qGreen(p[x]) - qGreen(q[x]), qBlue(p[x]) - qBlue(q[x])})
                squares += d * d;
        }
    }
    const double mse = squares / (3.0 * a.width() * a.height());
    // Equal pictures give mse 0, where the ratio would divide by zero, so they are reported as
    // INFINITY like pngdiff's inf.
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// Page 1 rasterised by pdftoppm at scale times the size, averaged down to the size.
QImage firstPageAt(const QString &pdf, QSize size, int scale, const QString &folder)
{
    // -singlefile makes pdftoppm write prefix.png with no page number in its name, so the path
    // below is known in advance; the loops rely on the output being exactly size times scale,
    // which -scale-to-x and -scale-to-y ask for.
    const QString prefix = folder + "/page";
    run(PDFTOPPM,
        {"-f", "1", "-l", "1", "-singlefile", "-png", "-scale-to-x", QString::number(size.width() * scale),
            "-scale-to-y", QString::number(size.height() * scale), pdf, prefix});
    const QImage large = QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
    QImage image(size, QImage::Format_RGB32);
    // Each output pixel averages a scale by scale block: 36 samples at scale 6, and a single one
    // at scale 1, where the result is just pdftoppm's picture.
    const int n = scale * scale;
    for (int y = 0; y < size.height(); ++y) {
        // Three running sums per output column, started afresh for each output row.
        std::vector<int> sums(size_t(size.width()) * 3);
        for (int dy = 0; dy < scale; ++dy) {
            const auto *row = reinterpret_cast<const QRgb *>(large.constScanLine(y * scale + dy));
            for (int x = 0; x < size.width() * scale; ++x) {
                // x / scale sends each large column to its output column: at scale 6, columns 0 to
                // 5 go to 0 and 6 to 11 go to 1.
                int *sum = &sums[size_t(x / scale) * 3];
                sum[0] += qRed(row[x]), sum[1] += qGreen(row[x]), sum[2] += qBlue(row[x]);
            }
        }
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int *sum = &sums[size_t(x) * 3];
            // Adding n / 2 rounds to nearest: a red sum of 54 over 36 samples, 1.5 on average,
            // gives (54 + 18) / 36 = 2 rather than 1.
            out[x] = qRgb((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n);
        }
    }
    return image;
}

// The test parameter, given a type of its own so that PrintTo below can show the path in test
// output and failures.
struct SharedPage {
    QString path;
};

// gtest finds this printer by argument-dependent lookup, since it sits in the same namespace as
// SharedPage.
void PrintTo(const SharedPage &page, std::ostream *os)
{
    *os << page.path.toStdString();
}

// Every .swf in the documents and multipage folders, each folder sorted by name, so the instances
// come in the same order on each run.
std::vector<SharedPage> sharedPages()
{
    std::vector<SharedPage> pages;
    const QDir root(testpaths::testDataDir() + "/swf");
    for (const char *folder : {"documents", "multipage"}) {
        const QDir dir(root.filePath(folder));
        for (const QString &file : dir.entryList({"*.swf"}, QDir::Files, QDir::Name))
            pages.push_back({dir.filePath(file)});
    }
    return pages;
}

class SwfPdfPage : public ::testing::TestWithParam<SharedPage> { };

// What prints is what shows: page 1 of the PDF, as poppler draws it, against the reader's own
// frame 1 at the stage's size. At the stage's size itself poppler darkens what is thinner than a
// pixel (its anti-aliasing gamma, rectangles widened to whole pixels) and sets glyphs on whole
// pixel rows, so small print measures 20 to 30 dB there however exact the file is; drawn six
// times as large and averaged down, the page is compared as it is and not as one rasteriser's
// shortcuts show it.
TEST_P(SwfPdfPage, ShowsWhatTheReaderShows)
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath("page.pdf");
    const auto movie = movieOf(fileBytes(GetParam().path));
    ASSERT_TRUE(write(pdf, {codesPart(movie, 0, 0)}).written);
    // The stage is measured in twips, twenty to a pixel, so a 12000 by 8000 stage asks for 600 by
    // 400 before cappedImageSize is applied.
    const QSize size =
        swf::cappedImageSize(QSize(movie->header().stage.width() / 20, movie->header().stage.height() / 20));
    // The reader's frame is drawn over the movie's background, as the PDF page is, and converted
    // to RGB32 like the rasterised page so the pixels compare channel for channel.
    const QImage reader =
        swf::renderFrame(*movie, 0, size, swf::toQColor(movie->background())).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(reader.save(folder.filePath("reader.png")));
    // The averaged page goes to disk for pngdiff.py; the stage-size rendering below is only
    // printed, and only the averaged figure is held to 30 dB.
    ASSERT_TRUE(firstPageAt(pdf, size, 6, folder.path()).save(folder.filePath("pdf.png")));
    const double averaged = psnr(folder.filePath("reader.png"), folder.filePath("pdf.png"));
    const double stageSize = psnrOf(reader, firstPageAt(pdf, size, 1, folder.path()));
    std::printf("%-32s PDF page 1 against the reader: %5.1f dB (drawn at the stage's size: %5.1f dB)\n",
        qPrintable(QFileInfo(GetParam().path).fileName()), averaged, stageSize);
    EXPECT_GE(averaged, 30.0);
}

// Each instance is named after its file without the .swf, so a failing page can be picked out by
// name.
INSTANTIATE_TEST_SUITE_P(SharedPages, SwfPdfPage, ::testing::ValuesIn(sharedPages()),
    [](const auto &info) { return QFileInfo(info.param.path).completeBaseName().toStdString(); });

TEST(SwfPdf, PagesOfShapesAndTextHoldNoPictureAndTheStagesSize)
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath("vectors.pdf");
    const std::vector<site::MoviePage> pages {{QStringLiteral("Paper 1"), {QStringLiteral("Shapes and text only.")}},
        {QString::fromUtf8("第二页"), {QString::fromUtf8("只有图形和文字。")}}};
    const QString gradients = testpaths::testDataDir() + "/swf/visual/simple_shapes_gradients_repeat/test.swf";
    const QString masks = testpaths::testDataDir() + "/swf/visual/simple_shapes_masks/test.swf";
    // Four pages are expected: the two generated pages, then one from each visual movie, each page
    // at its stage's size in points.
    ASSERT_TRUE(write(pdf,
        {codesPart(movieOf(bytesOf(site::pagesMovie(pages)))), codesPart(movieOf(fileBytes(gradients))),
            codesPart(movieOf(fileBytes(masks)))})
                    .written);
    EXPECT_EQ(images(pdf), QStringList()) << "text, shapes, gradients and clips stay vectors";
    EXPECT_EQ(pageSizes(pdf), (QStringList {"600 x 800", "600 x 800", "550 x 400", "550 x 400"}));
}

// Glyphs are set in the movie's fonts, made TrueType and embedded: each outline is written once.
// The fonts name no character, so the glyphs give a viewer no text of their own beside the layer.
TEST(SwfPdf, TextIsSetInTheMoviesFontsThatGiveNoTextTwice)
{
    QTemporaryDir folder;
    // Twenty pages repeating one heading and eight identical lines: the file stays under 100 KB
    // only if each outline is written once rather than once per use.
    std::vector<site::MoviePage> pages(20, {QStringLiteral("The same heading"), {}});
    for (site::MoviePage &page : pages) {
        for (int line = 0; line < 8; ++line)
            page.lines << QString::fromUtf8("已知函数的定义域是全体实数，求函数的最小值。Read the passage below.");
    }
    const auto movie = movieOf(bytesOf(site::pagesMovie(pages)));
    const QString withoutLayer = folder.filePath("glyphs.pdf");
    // An empty text callback gives no text layer, so anything pdftotext found on page 1 would come
    // from the glyphs themselves; the test expects nothing.
    ASSERT_TRUE(write(withoutLayer, {swf::PdfPart {movie, 0, -1, {}}}).written);
    EXPECT_TRUE(run(PDFFONTS, {withoutLayer}).output.contains("PemraMovieFont"));
    EXPECT_EQ(pageText(withoutLayer, 1).trimmed(), QString());
    EXPECT_LT(QFile(withoutLayer).size(), 100 * 1024) << "twenty pages of the same glyphs, each written once";
    const QString withLayer = folder.filePath("text.pdf");
    // Only frame 0 now, with the codes' text layer: eight lines must give eight matches, so no
    // line is read both from the layer and from the glyphs.
    ASSERT_TRUE(write(withLayer, {codesPart(movie, 0, 0)}).written);
    EXPECT_EQ(pageText(withLayer, 1).count(QString::fromUtf8("已知函数的定义域")), 8) << "each line read once";
}

TEST(SwfPdf, ABitmapKeepsAllItsPixelsWhereTheScreenWouldShrinkIt)
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath("bitmap.pdf");
    using namespace swftest;
    // A bitmap of 400 on a 100 by 100 stage: the screen would draw fewer pixels, but the listing
    // must show the picture 400 by 400.
    ASSERT_TRUE(
        write(pdf, {codesPart(movieOf(movie(quarterSizeBitmap(400) + showFrame(), Form::Plain, 100, 100)))}).written);
    const QStringList listed = images(pdf);
    ASSERT_EQ(listed.size(), 1) << listed.join('\n').toStdString();
    // The columns of pdfimages -list begin with page, num, type, width and height, so mid(3, 2)
    // holds width and height.
    const QStringList columns = listed.front().split(' ', Qt::SkipEmptyParts);
    EXPECT_EQ(columns.mid(3, 2), (QStringList {"400", "400"})) << "width and height: " << listed.front().toStdString();
}

TEST(SwfPdf, TheTextLayerGivesThePagesWordsInReadingOrder)
{
    QTemporaryDir folder;
    // A shared page whose letters partly only their shapes name: its text is recognized first.
    const QByteArray shared = fileBytes(testpaths::testDataDir() + "/swf/documents/tourismnz2008_20.swf");
    const auto sharedMovie = movieOf(shared);
    auto reader = std::make_shared<swf::recognition::TextReader>(
        sharedMovie, swf::recognition::movieKey(shared), folder.filePath("cache"));
    // The callback holds the reader's shared pointer, so the reader lives as long as the part, and
    // it returns the lines read for each frame writePdf asks for.
    swf::PdfPart sharedPart {sharedMovie, 0, -1, [reader](int frame) { return reader->read(frame).lines; }};
    const std::vector<site::MoviePage> chinese {{QString::fromUtf8("第一部分 选择题"),
        {QString::fromUtf8("阅读下面的材料，根据要求回答问题。"), QString::fromUtf8("已知函数的定义域是全体实数。")}}};
    const QString pdf = folder.filePath("text.pdf");
    ASSERT_TRUE(write(pdf, {sharedPart, codesPart(movieOf(bytesOf(site::pagesMovie(chinese))))}).written);

    // simplified() turns line breaks into spaces, so a phrase running from one line into the next
    // still matches.
    const QString english = pageText(pdf, 1).simplified();
    EXPECT_TRUE(english.contains(QString::fromUtf8("The channel component of Tourism New Zealand’s strategy aims to "
                                                   "convert travellers’ intention to travel to New Zealand")))
        << english.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("Tourism New Zealand’s consumer and trade marketing activities")))
        << "lines follow each other: " << english.toStdString();
    // Left unsimplified: the heading and both lines must come back separated by single line
    // breaks, in their order.
    const QString lines = pageText(pdf, 2);
    EXPECT_TRUE(lines.contains(
        QString::fromUtf8("第一部分 选择题\n阅读下面的材料，根据要求回答问题。\n已知函数的定义域是全体实数。")))
        << lines.toStdString();
}

TEST(SwfPdf, TheTextLayerKeepsColumnsAndLigatures)
{
    // Phrases read off the pictures: each runs on from one line of its column to the next, or
    // holds a ligature the converter coded as its first letter.
    struct Page {
        QString name;
        QStringList phrases;
    };
    const Page pages[] = {
        {"tourismnz2008_11",
            {"The Audit Committee meets at least four times a year.",
                "Tourism New Zealand manages its risks through a risk management framework"}},
        {"tourismnz2008_12", {"exposure to fluctuations in foreign currency", "financial instruments for speculative"}},
    };
    QTemporaryDir folder;
    for (const Page &page : pages) {
        const QByteArray shared = fileBytes(testpaths::testDataDir() + "/swf/documents/" + page.name + ".swf");
        const auto movie = movieOf(shared);
        // Unlike the test above, no cache folder is given to this reader.
        auto reader = std::make_shared<swf::recognition::TextReader>(movie, swf::recognition::movieKey(shared));
        const QString pdf = folder.filePath(page.name + ".pdf");
        ASSERT_TRUE(write(pdf, {{movie, 0, -1, [reader](int frame) { return reader->read(frame).lines; }}}).written);
        const QString text = pageText(pdf, 1).simplified();
        for (const QString &phrase : page.phrases)
            EXPECT_TRUE(text.contains(phrase)) << page.name.toStdString() << ": " << phrase.toStdString() << "\n"
                                               << text.toStdString();
    }
}

TEST(SwfPdf, ARangeOfThePaperThenItsAnswerSheet)
{
    QTemporaryDir folder;
    std::vector<site::MoviePage> paper, answers;
    for (int i = 1; i <= 4; ++i)
        paper.push_back({QStringLiteral("Paper page %1").arg(i), {QStringLiteral("Question %1").arg(i)}});
    for (int i = 1; i <= 2; ++i)
        answers.push_back({QStringLiteral("Answer page %1").arg(i), {QStringLiteral("Answer %1").arg(i)}});
    const QString pdf = folder.filePath("paper.pdf");
    // Frames 1 to 2 of a four-page paper, counted from 0, give its second and third pages; both
    // answer pages follow, four pages in all.
    const swf::PdfOutcome outcome = write(pdf,
        {codesPart(movieOf(bytesOf(site::pagesMovie(paper))), 1, 2),
            codesPart(movieOf(bytesOf(site::pagesMovie(answers))))});
    ASSERT_TRUE(outcome.written) << outcome.error.toStdString();
    EXPECT_EQ(outcome.pages, 4);
    // Page n of the PDF must hold the heading listed at n - 1.
    const QStringList headings {"Paper page 2", "Paper page 3", "Answer page 1", "Answer page 2"};
    ASSERT_EQ(pageSizes(pdf).size(), headings.size());
    for (int page = 1; page <= int(headings.size()); ++page)
        EXPECT_TRUE(pageText(pdf, page).contains(headings[page - 1])) << "page " << page;
}

TEST(SwfPdf, TheFileIsReplacedOnlyWhenWholeAndAStoppedExportLeavesNothing)
{
    QTemporaryDir folder;
    std::vector<site::MoviePage> pages(3, {QStringLiteral("Page"), {QStringLiteral("Line")}});
    const auto movie = movieOf(bytesOf(site::pagesMovie(pages)));
    const QString pdf = folder.filePath("kept.pdf");
    // An earlier export fills the target first, so the test can show that a stopped export leaves
    // it untouched.
    QFile earlier(pdf);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier export");
    earlier.close();

    swf::PdfJob job;
    job.parts = {codesPart(movie)};
    std::vector<int> seen;
    // Returning false stops the export: called with done 0 and 1 it goes on, with 2 it stops, so
    // seen ends as 0, 1, 2 and the outcome is stopped.
    job.progress = [&seen](int done, int total) {
        EXPECT_EQ(total, 3);
        seen.push_back(done);
        return done < 2;
    };
    const swf::PdfOutcome stopped = swf::writePdf(pdf, job);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.written);
    EXPECT_EQ(seen, (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(fileBytes(pdf), QByteArray("an earlier export"));
    // Only kept.pdf remains in the folder, so no other file is left beside it after the stop.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList {"kept.pdf"}) << "no partial file is left";

    // A folder that does not exist: writing must fail, and the error must name the path asked for.
    const swf::PdfOutcome nowhere = write(folder.filePath("missing/folder/paper.pdf"), {codesPart(movie)});
    EXPECT_FALSE(nowhere.written);
    EXPECT_TRUE(nowhere.error.contains("missing/folder/paper.pdf")) << nowhere.error.toStdString();
    // Frames 5 to 9 of a three-frame movie name no page, and writing is expected to fail.
    EXPECT_FALSE(write(pdf, {codesPart(movie, 5, 9)}).written) << "a range beyond the frames names no page";
}

} // namespace

namespace {

// A font's glyph set through its TrueType form and filled as the movie's own path, on images.
TEST(SwfFontFile, GlyphsOfTheTrueTypeFormCoverWhatTheirPathsCover)
{
    const QByteArray shared = fileBytes(testpaths::testDataDir() + "/swf/documents/tourismnz2008_20.swf");
    const QByteArray generated =
        bytesOf(site::pagesMovie({{QString::fromUtf8("字形 Glyphs"), {QString::fromUtf8("题目：aqg@")}}}));
    for (const QByteArray &file : {shared, generated}) {
        const swf::Movie movie = swf::Movie::parse(file);
        // Ids 0 to 511 are tried; font() gives null where no font has that id, and fonts without
        // glyphs are skipped.
        for (uint16_t id = 0; id < 512; ++id) {
            const swf::Font *font = movie.font(id);
            if (!font || font->glyphs.empty())
                continue;
            SCOPED_TRACE(font->name);
            const int unitsPerEm = swf::trueTypeUnitsPerEm(*font);
            // The raw font's pixel size equals its units per em, so one font unit is one pixel
            // before the painter's scale.
            QRawFont raw(swf::trueTypeFont(*font, QStringLiteral("Glyph Check")), unitsPerEm);
            ASSERT_TRUE(raw.isValid());
            constexpr double Height = 80; // pixels to the em
            // Font units to pixels: with 1024 units per em, scale is 80 / 1024, about 0.078.
            const double scale = Height / unitsPerEm;
            for (quint32 index = 0; index < font->glyphs.size(); ++index) {
                if (font->glyphs[index].isEmpty())
                    continue;
                // 160 by 160 with the glyph's origin at (40, 100) leaves 100 pixels above the
                // baseline and 60 below for an 80-pixel em.
                QImage set(160, 160, QImage::Format_RGB32), filled(160, 160, QImage::Format_RGB32);
                set.fill(Qt::white);
                filled.fill(Qt::white);
                QPainter onSet(&set);
                onSet.setRenderHint(QPainter::Antialiasing);
                onSet.setTransform(QTransform::fromScale(scale, scale));
                QGlyphRun run;
                run.setRawFont(raw);
                run.setGlyphIndexes({index});
                // The painter already multiplies by scale, so the position is divided by it to
                // land on pixel (40, 100).
                run.setPositions({QPointF(40 / scale, 100 / scale)});
                onSet.setPen(Qt::black);
                onSet.drawGlyphRun(QPointF(0, 0), run);
                onSet.end();
                QPainter onFilled(&filled);
                onFilled.setRenderHint(QPainter::Antialiasing);
                // The movie's own outline is in emSquare units; scaling by Height / emSquare and
                // moving to (40, 100) places it where the glyph run was set.
                onFilled.fillPath(QTransform(Height / font->emSquare, 0, 0, Height / font->emSquare, 40, 100)
                                      .map(font->glyphs[index]),
                    Qt::black);
                onFilled.end();
                // 25 dB is the least agreement the test accepts between the glyph set from the
                // TrueType form and the path filled directly.
                EXPECT_GE(psnrOf(filled, set), 25.0) << "glyph " << index;
            }
        }
    }
}

} // namespace

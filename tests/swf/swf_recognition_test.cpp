// The whole text of a page: glyphs without a real code named by their recognized shapes,
// ligatures coded as their first letter, words read in pictures, the majority rule for glyphs, the cache of what was
// recognized and the budget that bounds the recognition of one page.
#include "site/movies.h"
#include "swf/recognition/recognitioncache.h"
#include "swf/recognition/textreader.h"
#include "tests/support/testpaths.h"
#include "tests/swf/swfbuilder.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <iostream>

#include <gtest/gtest.h>

#include <omp.h>

#include <thread>

using namespace swf::recognition;

namespace {

// Shared pointer to a const parsed movie, as TextReader takes it; a parse error propagates to the
// caller, which HostileMoviesEndWithoutCrashOrHang catches.
std::shared_ptr<const swf::Movie> parsed(const QByteArray &file)
{
    return std::make_shared<const swf::Movie>(swf::Movie::parse(file));
}

QByteArray sharedPage(const QString &name)
{
    // Reads one shared document page by name; a missing file records a failure and yields empty
    // bytes.
    QFile file(testpaths::testDataDir() + "/swf/documents/" + name + ".swf");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QByteArray bytesOf(const std::string &file)
{
    // The explicit length keeps zero bytes where a char pointer alone would end.
    return QByteArray(file.data(), qsizetype(file.size()));
}

// A Latin page and a Chinese one whose fonts leave some glyphs unnamed, each with a line drawn
// as a picture.
const site::MoviePage LatinPage {QStringLiteral("Reading glyphs"),
    {QStringLiteral("The quick brown fox jumps over the lazy dog near the river.")}, false,
    {QStringLiteral("Words drawn as a picture")}};
// Same layout as LatinPage: heading, lines, false, then the lines drawn as a picture, which the
// tests below expect back with a Picture origin.
const site::MoviePage ChinesePage {QString::fromUtf8("阅读试卷"),
    {QString::fromUtf8("已知函数的定义域是全体实数，求函数的最小值。")}, false, {QString::fromUtf8("图片中的文字")}};
// Each of these occurs in the two pages above, e, o, r and w in the Latin line and 函数 with both
// marks in the Chinese one, so reading the pages back whole needs them recovered.
const QString Unnamed = QString::fromUtf8("eorw函数，。");

QByteArray generatedMovie()
{
    // Both pages in one movie, frame 0 Latin and frame 1 Chinese, with an empty image as the
    // second argument and Unnamed as the third.
    return bytesOf(site::pagesMovie({LatinPage, ChinesePage}, {}, Unnamed));
}

// Each line must carry one box and one origin per UTF-16 unit of its text; the result is true at
// the first line holding any Shape origin, so lines after it go unchecked.
bool hasShapeOrigin(const PageText &page)
{
    for (const swf::TextLine &line : page.lines) {
        EXPECT_EQ(line.boxes.size(), size_t(line.text.size()));
        EXPECT_EQ(line.origins.size(), size_t(line.text.size()));
        if (std::find(line.origins.begin(), line.origins.end(), swf::TextOrigin::Shape) != line.origins.end())
            return true;
    }
    return false;
}

TEST(SwfRecognition, SharedDocumentPagesReadAsTheyAreSeen)
{
    // Phrases read off each page's picture; the converter left letters such as e, l, o, r, s
    // without a code, so the codes alone do not give them.
    struct Page {
        QString name;
        QStringList phrases;
    };
    const Page pages[] = {
        {"tourismnz2008_20",
            {QString::fromUtf8(
                 "The channel component of Tourism New Zealand’s strategy aims to convert travellers’ intention"),
                "using both internet technology and the travel distribution system",
                "the proportion of Interactive Travellers"}},
        {"tourismnz2008_3",
            {"intense competition from other destinations", "remains strong despite increased and",
                "Tourism New Zealand has used the"}},
        {"tourismnz2008_8",
            {"help the network deal with over 10 million", "operators listed on the site, which will",
                "The organisation is innovative, moves"}},
        {"tourismnz2008_14",
            {"based on the extent to which each proposed activity",
                "would contribute towards its objectives and the delivery", "resource allocation decisions were"}},
    };
    for (const Page &page : pages) {
        const QByteArray file = sharedPage(page.name);
        TextReader reader(parsed(file), movieKey(file));
        const PageText text = reader.read(0);
        const QString joined = swf::joinedText(text.lines);
        // An incomplete read is expected to carry a note saying why, printed when this fails.
        EXPECT_TRUE(text.complete) << text.note.toStdString();
        EXPECT_TRUE(hasShapeOrigin(text)) << page.name.toStdString();
        // The codes alone, through frameText, must not hold the first phrase, so finding it in
        // joined shows that recognition supplied it.
        EXPECT_FALSE(swf::joinedText(swf::frameText(reader.movie(), 0)).contains(page.phrases.front()));
        for (const QString &phrase : page.phrases)
            EXPECT_TRUE(joined.contains(phrase)) << page.name.toStdString() << ": " << phrase.toStdString() << "\n"
                                                 << joined.toStdString();
    }
}

TEST(SwfRecognition, LigaturesCodedAsTheirFirstLetterGiveAllTheirLetters)
{
    // The converter coded the glyphs of fi, fl and ffi as f; phrases and counts read off the pictures.
    struct Page {
        QString name;
        QStringList phrases;
        int financial; // times the page shows the word in small letters
    };
    const Page pages[] = {
        {"tourismnz2008_25",
            {"the preparation of the New Zealand Tourism board’s financial", "reliability of financial reporting.",
                "fairly reflect the financial position"},
            5},
        {"tourismnz2008_12",
            {"exposure to fluctuations in foreign", "future cash flows in foreign currencies.",
                "financial instruments for speculative", "overseeing nine offshore offices, coordinating"},
            1},
    };
    for (const Page &page : pages) {
        const QByteArray file = sharedPage(page.name);
        TextReader reader(parsed(file), movieKey(file));
        const QString joined = swf::joinedText(reader.read(0).lines);
        // An exact count: with fi coded as f alone, financial would read fnancial, which must not
        // appear at all.
        EXPECT_EQ(joined.count(QStringLiteral("financial")), page.financial) << joined.toStdString();
        EXPECT_FALSE(joined.contains(QStringLiteral("fnancial")));
        for (const QString &phrase : page.phrases)
            EXPECT_TRUE(joined.contains(phrase)) << page.name.toStdString() << ": " << phrase.toStdString();
    }
}

TEST(SwfRecognition, SharedPagesReadColumnByColumnAndTablesRowByRow)
{
    // Phrases read off the pictures, each running on from one line of its column to the next, or
    // one row of a table; and what reading across the columns gave before.
    struct Page {
        QString name;
        QStringList phrases;
        QString acrossColumns;
    };
    const Page pages[] = {
        {"tourismnz2008_11",
            {"The Audit Committee meets at least four times a year.",
                "Tourism New Zealand manages its risks through a risk management framework",
                QString::fromUtf8("Three of Tourism New Zealand’s Executive Team, including the Chief Executive")},
            "day-to-day management of the organisation external audit"},
        {"tourismnz2008_12",
            {"exposure to fluctuations in foreign currency exchange rates in these countries",
                QString::fromUtf8(
                    "Catherine is responsible for leading Tourism New Zealand’s consumer marketing campaign")},
            "Tourism New Zealand continually reviews CATHERINE BATES"},
        {"tourismnz2008_26", {"Interest income 384 707 711 382 700 707"}, "Income revenue from Crown Interest income"},
    };
    for (const Page &page : pages) {
        const QByteArray file = sharedPage(page.name);
        TextReader reader(parsed(file), movieKey(file));
        const std::vector<swf::TextLine> lines = reader.read(0).lines;
        for (const QString &phrase : page.phrases) {
            // Exactly one match: a phrase crossing a column's line break is found once only when
            // that column's lines follow each other.
            EXPECT_EQ(swf::findText(lines, phrase).size(), 1u)
                << page.name.toStdString() << ": " << phrase.toStdString() << "\n"
                << swf::joinedText(lines).toStdString();
        }
        // acrossColumns is the text that reading straight across both columns gives; it must not
        // be found.
        EXPECT_TRUE(swf::findText(lines, page.acrossColumns).empty()) << page.name.toStdString();
    }
}

// The first line holding the text, or -1.
int lineOf(const std::vector<swf::TextLine> &lines, const QString &text)
{
    // The first match wins; a text split over two lines is found in neither.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text.contains(text))
            return int(i);
    }
    return -1;
}

TEST(SwfPageOrder, ExamColumnsOfOptionsAndFormulasReadColumnByColumnAndTablesRowByRow)
{
    // Each column's stems wrap; their numeric options stand 1 x 4 or 2 x 2, with a formula among them.
    site::MoviePage exam;
    exam.heading = QString::fromUtf8("七年级数学期中试卷");
    exam.lines = {QString::fromUtf8("1．下列各数中，比负二大且比十小的整数一共有多少个？"),
        QString::fromUtf8("A．10 B．11 C．12 D．13"),
        QString::fromUtf8("2．方程的两个根分别是多少？请选出正确的一项。"), QStringLiteral("x² + 2x − 3 = 0"),
        QString::fromUtf8("A．1"), QString::fromUtf8("B．−3")};
    exam.rightColumn = {QString::fromUtf8("3．一个数的相反数是它本身，这个数一定是多少？"),
        QString::fromUtf8("A．0 B．1 C．−1 D．2"), QString::fromUtf8("4．计算下面的算式，结果最接近哪一个整数？"),
        QString::fromUtf8("A．5"), QString::fromUtf8("B．6")};
    // Two columns on one page: lines on the left, rightColumn on the right.
    const QByteArray file = bytesOf(site::pagesMovie({exam}));
    const swf::Movie examMovie = swf::Movie::parse(file);
    // Codes only, through frameText with no recognition, so the order comes from placing the coded
    // lines alone.
    const std::vector<swf::TextLine> lines = swf::frameText(examMovie, 0);
    const QString joined = swf::joinedText(lines);
    const QStringList inOrder = {QString::fromUtf8("1．"), QString::fromUtf8("A．10 B．11 C．12 D．13"),
        QString::fromUtf8("2．"), QStringLiteral("x² + 2x − 3 = 0"), QString::fromUtf8("B．−3"),
        QString::fromUtf8("3．"), QString::fromUtf8("A．0 B．1 C．−1 D．2"), QString::fromUtf8("4．"),
        QString::fromUtf8("B．6")};
    // Each listed phrase must sit on an earlier line than the next, so the whole left column,
    // formula and options included, comes before the right column.
    for (qsizetype i = 1; i < inOrder.size(); ++i) {
        EXPECT_LT(lineOf(lines, inOrder[i - 1]), lineOf(lines, inOrder[i])) << inOrder[i].toStdString() << "\n"
                                                                            << joined.toStdString();
    }

    // Tables in ruled rows across the page, each row one line: short cells of numbers and letters,
    // and two columns headed by a line of prose each.
    const struct {
        // rows holds cells split by |, and lines the text each row must read as, one space between
        // cells.
        QStringList rows;
        std::vector<const char *> lines;
    } tables[] = {
        {{QString::fromUtf8("题号|1|2|3|4|5"), QString::fromUtf8("答案|B|A|D|C|B"),
             QString::fromUtf8("得分|3|3|0|3|3")},
            {"题号 1 2 3 4 5", "答案 B A D C B", "得分 3 3 0 3 3"}},
        {{QString::fromUtf8("2023 年七年级学生课外阅读调查|每天阅读 1 小时以上的人数比例"),
             QString::fromUtf8("一班|百分之六十"), QString::fromUtf8("二班|百分之五十五"),
             QString::fromUtf8("三班|百分之七十")},
            {"一班 百分之六十", "二班 百分之五十五", "三班 百分之七十"}},
    };
    // Each table gets its own page with a heading and one prose line under it, and is read through
    // the codes only.
    for (const auto &[rows, expected] : tables) {
        site::MoviePage table;
        table.heading = QString::fromUtf8("调查与答案");
        table.tableRows = rows;
        table.lines = {QString::fromUtf8("每题三分，共十五分；答错或不答的题不得分，请同学们认真核对自己的答案。")};
        const QByteArray tableFile = bytesOf(site::pagesMovie({table}));
        const QString tableText = swf::joinedText(swf::frameText(swf::Movie::parse(tableFile), 0));
        for (const char *row : expected)
            EXPECT_TRUE(tableText.contains(QString::fromUtf8(row))) << row << "\n" << tableText.toStdString();
    }
}

TEST(SwfRecognition, TesseractRunsOnTheThreadThatCallsItWhicheverThreadThatIs)
{
    // OpenMP keeps its limits per thread: each new thread starts free to start a team again.
    Ocr ocr(QStringLiteral("eng"));
    QImage line(400, 60, QImage::Format_Grayscale8);
    line.fill(255);
    int levels = -1;
    // Read and then checked on one new thread, so the limit seen is the one in force on the thread
    // that called read.
    std::thread([&] {
        // A blank white line of 400 by 60 under a ten-second deadline; what it reads does not
        // matter here.
        ocr.read(line, Layout::Line, Deadline(std::chrono::seconds(10), nullptr));
        // Zero active levels means no OpenMP team can be started from this thread.
        levels = omp_get_max_active_levels();
    }).join();
    EXPECT_EQ(levels, 0) << "a team of threads may spin inside the recognizer";
}

TEST(SwfRecognition, GeneratedPagesOfLatinAndChineseComeBack)
{
    const QByteArray file = generatedMovie();
    TextReader reader(parsed(file), movieKey(file));
    // Frame 0 holds the Latin page and frame 1 the Chinese one, in generatedMovie's order.
    const struct {
        int frame;
        const site::MoviePage &page;
    } cases[] = {{0, LatinPage}, {1, ChinesePage}};
    for (const auto &[frame, page] : cases) {
        const PageText text = reader.read(frame);
        const QString joined = swf::joinedText(text.lines);
        EXPECT_TRUE(text.complete) << text.note.toStdString();
        // Heading, coded lines and the lines drawn as a picture must all be in the joined text.
        for (const QString &line : QStringList {page.heading} + page.lines + page.pictureLines)
            EXPECT_TRUE(joined.contains(line)) << line.toStdString() << "\n" << joined.toStdString();
        const auto pictureLine = std::find_if(text.lines.begin(), text.lines.end(),
            [&](const swf::TextLine &l) { return l.text == page.pictureLines.front(); });
        ASSERT_NE(pictureLine, text.lines.end());
        // The line drawn as a picture must come back whole as one line and start with a Picture
        // origin.
        EXPECT_EQ(pictureLine->origins.front(), swf::TextOrigin::Picture);
    }
}

TEST(SwfRecognition, AWordDrawnAsAPictureInsideACodedLineIsReadWithItsLine)
{
    // The fifth field's lines mark one word in brackets; the text expected back has no brackets,
    // and the bracketed word must come from a picture.
    const site::MoviePage page {QString::fromUtf8("操作题"), {}, false, {},
        {QString::fromUtf8("写出以下题目中所用[完整]命令并适当截图"),
            QStringLiteral("Write down the [complete] command you used")}};
    const QByteArray file = bytesOf(site::pagesMovie({page}));
    TextReader reader(parsed(file), movieKey(file));
    const PageText text = reader.read(0);
    const QString joined = swf::joinedText(text.lines);
    EXPECT_TRUE(joined.contains(QString::fromUtf8("写出以下题目中所用完整命令并适当截图"))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("Write down the complete command you used"))) << joined.toStdString();
    const auto word = std::find_if(text.lines.begin(), text.lines.end(),
        [](const swf::TextLine &line) { return line.text.contains(QStringLiteral("complete")); });
    ASSERT_NE(word, text.lines.end());
    // Origins index like the text, so the index of complete in the line points at its first
    // letter.
    EXPECT_EQ(word->origins[size_t(word->text.indexOf(QStringLiteral("complete")))], swf::TextOrigin::Picture);
}

TEST(SwfRecognition, ChineseWordsDrawnAsPicturesInsideCodedLinesAreReadInTheirPlace)
{
    // Exam papers set their deciding words in bold, which converters draw as small pictures.
    const QStringList lines = {
        QString::fromUtf8("在终端打印[当前登录用户] uid 的用户名"), QString::fromUtf8("关于溶液的叙述，[错误的是]")};
    const site::MoviePage page {QString::fromUtf8("选择题"), {}, false, {}, lines};
    const QByteArray file = bytesOf(site::pagesMovie({page}));
    TextReader reader(parsed(file), movieKey(file));
    const PageText text = reader.read(0);
    const QString joined = swf::joinedText(text.lines);
    for (QString line : lines) {
        // The word between the brackets, 错误的是 for the second line, and the line with the brackets
        // taken out as the text expected back.
        const QString word = line.section('[', 1).section(']', 0, 0);
        line.remove('[').remove(']');
        EXPECT_TRUE(joined.contains(line)) << line.toStdString() << "\n" << joined.toStdString();
        const int at = lineOf(text.lines, line);
        ASSERT_GE(at, 0);
        const swf::TextLine &read = text.lines[size_t(at)];
        // The word's first character must have a Picture origin inside the line that holds it, so
        // it was read in its place.
        EXPECT_EQ(read.origins[size_t(read.text.indexOf(word))], swf::TextOrigin::Picture) << word.toStdString();
    }
}

TEST(SwfRecognition, AGlyphTakesTheReadingAClearMajorityAgreesOn)
{
    struct Case {
        std::vector<std::tuple<QString, int, float>> tallies; // reading, count, best confidence
        std::optional<QString> reading;
    };
    // Worked cases: 5 of 6 and 4 of 6 reach two thirds and 3 of 5 does not; a 1 to 1 tie gives
    // nothing; a lone reading passes when seen twice even at 50, or once at 95, but not once at
    // 80; in these cases the minority's 99 never outweighs the count.
    const Case cases[] = {
        {{{"e", 5, 80}, {"c", 1, 99}}, "e"}, {{{"e", 4, 80}, {"c", 2, 99}}, "e"}, // two thirds
        {{{"e", 3, 80}, {"c", 2, 99}}, std::nullopt}, // less than two thirds
        {{{"e", 1, 99}, {"c", 1, 99}}, std::nullopt}, {{{"e", 2, 50}}, "e"},
        {{{"e", 1, 95}}, "e"}, // seen once, and sure
        {{{"e", 1, 80}}, std::nullopt}, // seen once, unsure
    };
    for (const Case &c : cases) {
        MovieRecognition r;
        const swf::GlyphKey glyph {1, 7};
        // Tallies are set straight into votes rather than through vote(), so reading() is checked
        // on exact counts and confidences.
        for (const auto &[text, count, confidence] : c.tallies)
            r.votes[glyph][text] = Tally {count, confidence};
        EXPECT_EQ(r.reading(glyph), c.reading);
        // A glyph with no votes has no reading.
        EXPECT_EQ(r.reading(swf::GlyphKey {1, 8}), std::nullopt);
    }
}

MovieRecognition sampleRecognition()
{
    // Two votes for one glyph, one for a second glyph, a character read from frame 1's picture and
    // two frames read, so a save and load carry each of these fields.
    MovieRecognition r;
    r.vote({1, 3}, "x", 97);
    r.vote({1, 3}, "x", 90);
    r.vote({2, 40}, QString::fromUtf8("，"), 99);
    r.pictureChars[1] = {{QString::fromUtf8("图"), QRectF(20, 30, 200, 240), 260, 240}};
    r.readFrames = {0, 1};
    return r;
}

TEST(SwfRecognitionCache, KeepsWhatWasRecognizedAndNeverTrustsADamagedFile)
{
    QTemporaryDir dir;
    // A cache over an empty temporary folder: nothing is there before the first save.
    const RecognitionCache cache(dir.path());
    const QString key = movieKey("movie");
    EXPECT_EQ(cache.load(key), std::nullopt);
    cache.save(key, sampleRecognition());
    // A save then a load gives back an equal MovieRecognition, and another key finds nothing.
    EXPECT_EQ(cache.load(key), sampleRecognition());
    EXPECT_EQ(cache.load(movieKey("another movie")), std::nullopt);

    QFile file(cache.pathOf(key));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    // Five ways a cache file can be wrong: the middle byte changed by 0x20, the last five bytes
    // cut, the low bit of byte 7 flipped as the case names an older format, bytes of some other
    // kind of file, and nothing at all; load must refuse each.
    const struct {
        const char *damage;
        QByteArray bytes;
    } damaged[] = {
        {"a byte of the results changed",
            QByteArray(good).replace(good.size() / 2, 1, QByteArray(1, char(good[good.size() / 2] ^ 0x20)))},
        {"cut short", good.left(good.size() - 5)},
        {"an older format", QByteArray(good).replace(7, 1, QByteArray(1, char(good[7] ^ 0x01)))},
        {"not a cache file", QByteArray("PK\x03\x04 something else")},
        {"empty", QByteArray()},
    };
    // Each damage overwrites the file under the same key, truncated first so no old bytes remain
    // past the new ones.
    for (const auto &[damage, bytes] : damaged) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_EQ(cache.load(key), std::nullopt) << damage;
    }
    // Another movie's file under this movie's name is not this movie's.
    QFile::remove(cache.pathOf(key));
    cache.save(movieKey("another movie"), sampleRecognition());
    // A good file saved for another key and renamed to this key's path must still be refused, so
    // the file itself tells which movie it belongs to.
    QFile::rename(cache.pathOf(movieKey("another movie")), cache.pathOf(key));
    EXPECT_EQ(cache.load(key), std::nullopt);
}

TEST(SwfRecognitionCache, APageIsRecognizedOnceAndAnUntrustedCacheIsRebuilt)
{
    QTemporaryDir dir;
    const QByteArray file = generatedMovie();
    const QString key = movieKey(file);
    const auto movie = parsed(file);
    // Before any read the cache holds nothing, so knownText gives nothing.
    EXPECT_EQ(TextReader(movie, key, dir.path()).knownText(0), std::nullopt);
    // A fresh reader reads frame 0, must complete with no note, and leaves the cache holding frame
    // 0 as read.
    const PageText first = TextReader(movie, key, dir.path()).read(0);
    ASSERT_TRUE(first.complete) << first.note.toStdString();
    EXPECT_TRUE(first.note.isEmpty()) << first.note.toStdString();
    const RecognitionCache cache(dir.path());
    std::optional<MovieRecognition> kept = cache.load(key);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->readFrames.contains(0));

    // A third reader gives the same text from the cache alone, through knownText.
    const std::optional<PageText> again = TextReader(movie, key, dir.path()).knownText(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(swf::joinedText(again->lines), swf::joinedText(first.lines));

    // Readings planted in the file show that the text comes from it, not from recognizing again.
    for (auto &[glyph, readings] : kept->votes)
        readings = {{QStringLiteral("#"), Tally {9, 99}}};
    // Every glyph's readings became # with a count of 9 at 99; saved over the real ones, a # in
    // the text can only have come from the file.
    cache.save(key, *kept);
    EXPECT_TRUE(swf::joinedText(TextReader(movie, key, dir.path()).knownText(0)->lines).contains("#"));

    QFile damaged(cache.pathOf(key));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // Writing ! over the last byte damages the file: a reader over it knows nothing, reads again
    // to the first text, and leaves a cache that loads again.
    damaged.seek(damaged.size() - 1);
    damaged.write("!");
    damaged.close();
    TextReader rebuilt(movie, key, dir.path());
    EXPECT_EQ(rebuilt.knownText(0), std::nullopt);
    EXPECT_EQ(swf::joinedText(rebuilt.read(0).lines), swf::joinedText(first.lines));
    EXPECT_TRUE(cache.load(key));
}

TEST(SwfRecognitionBudget, APagePastItsBudgetKeepsItsCodesTextAndSaysSo)
{
    const QByteArray file = generatedMovie();
    const auto movie = parsed(file);
    const QString codes = swf::joinedText(swf::frameText(*movie, 0));
    // Three budgets, each expected to be too small for these pages: no time at all, 1000 pixels,
    // or a single image with 48 << 20, that is 50331648, pixels.
    const struct {
        const char *what;
        Budget budget;
    } budgets[] = {
        {"time", Budget {std::chrono::milliseconds(0)}},
        {"pixels", Budget {std::chrono::milliseconds(30000), 1000}},
        {"images", Budget {std::chrono::milliseconds(30000), 48 << 20, 1}},
    };
    for (const auto &[what, budget] : budgets) {
        // An empty cache folder argument, then the budget; each must leave the read incomplete,
        // say why in its note, and give exactly the codes' text.
        const PageText text = TextReader(movie, movieKey(file), {}, budget).read(0);
        EXPECT_FALSE(text.complete) << what;
        EXPECT_FALSE(text.note.isEmpty()) << what;
        EXPECT_EQ(swf::joinedText(text.lines), codes) << what;
    }
    // A stop flag already set before the read also leaves the page incomplete.
    std::atomic_bool stop {true};
    EXPECT_FALSE(TextReader(movie, movieKey(file)).read(0, &stop).complete);
}

TEST(SwfRecognitionBudget, HostileMoviesEndWithoutCrashOrHang)
{
    using namespace swftest;
    std::vector<NamedMovie> movies = hostileMovies();
    // Thousands of small pictures spread over a large stage.
    QByteArray tiles = bitmapPlacedFaded(16, 0);
    for (int i = 0; i < 3000; ++i)
        tiles += placeObject2(i + 1, 2, (i % 60) * 500, (i / 60) * 500);
    movies.push_back({"tiles-3000.swf", movie(tiles + showFrame(), Form::Zlib, 1500, 2500)});
    for (const auto &[name, file] : movies) {
        std::shared_ptr<const swf::Movie> movie;
        // Movies the parser rejects are skipped; only those it accepts are read.
        try {
            movie = parsed(file);
        } catch (const swf::ParseError &) {
            continue;
        }
        const PageText text = TextReader(movie, movieKey(file)).read(0);
        // Each read must end either complete or with a note saying why not.
        EXPECT_TRUE(text.complete || !text.note.isEmpty()) << name;
    }
}

} // namespace

// An answer sheet scanned at 150 dpi, in a face: lines of short answers over a ruled table of
// numbers with the answers under them.
QImage answerSheet(const QString &family)
{
    QImage sheet(560, 300, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font(family);
    font.setPixelSize(22); // 10.5 points at 150 dpi
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QStringList lines = {
        QString::fromUtf8("9．AC     10．BD"), QString::fromUtf8("13．-2"), QString::fromUtf8("1．【答案】C")};
    // Baselines at 30, 70 and 110; after the loop y is 150, where the table's top rule goes.
    int y = 30;
    for (const QString &line : lines) {
        painter.drawText(20, y, line);
        y += 40;
    }
    // Two rows of 36 and eight cells of 60: rules at y 150, 186 and 222, and columns from x 20 to
    // 500.
    constexpr int Cell = 60, Row = 36;
    for (int r = 0; r <= 2; ++r)
        painter.drawLine(20, y + r * Row, 20 + 8 * Cell, y + r * Row);
    for (int c = 0; c <= 8; ++c)
        painter.drawLine(20 + c * Cell, y, 20 + c * Cell, y + 2 * Row);
    const QStringList answers = {"A", "BC", "D", "AD", "B", "C", "ABD", "A"};
    for (int c = 0; c < 8; ++c) {
        // The numbers 1 to 8 centred in the top row, each answer centred in the cell under its
        // number.
        painter.drawText(QRect(20 + c * Cell, y, Cell, Row), Qt::AlignCenter, QString::number(c + 1));
        painter.drawText(QRect(20 + c * Cell, y + Row, Cell, Row), Qt::AlignCenter, answers[c]);
    }
    return sheet;
}

TEST(SwfRecognition, AnAnswerSheetDrawnAsAPictureKeepsItsShortAnswersAndItsTableCellByCell)
{
    for (const char *family : {"WenQuanYi Micro Hei", "DejaVu Serif"}) {
        SCOPED_TRACE(family);
        site::MoviePage page;
        // A figure page whose given lines are drawn as a picture, with the answer sheet passed to
        // pagesMovie as its image.
        page.withFigure = true;
        page.pictureLines = {QString::fromUtf8("1．B  2．C  3．A  4．D"), QString::fromUtf8("5．×  6．√")};
        const QByteArray file = bytesOf(site::pagesMovie({page}, answerSheet(QString::fromUtf8(family))));
        TextReader reader(parsed(file), movieKey(file));
        const std::vector<swf::TextLine> lines = reader.read(0).lines;
        const QString joined = swf::joinedText(lines);
        // The recognizer gives a full-width stop as its ASCII form, spaced or not.
        const QString compact = QString(joined).remove(' ').replace(QString::fromUtf8("．"), QStringLiteral("."));
        for (const char *form : {"1.B2.C3.A4.D", "9.AC10.BD", "13.-2", "【答案】"})
            EXPECT_TRUE(compact.contains(QString::fromUtf8(form))) << form << "\n" << joined.toStdString();
        // The table reads row by row, each answer under its number.
        const int numbers = lineOf(lines, QStringLiteral("1 2 3 4 5 6"));
        const int answers = lineOf(lines, QStringLiteral("A BC D AD B C ABD A"));
        ASSERT_GE(numbers, 0) << joined.toStdString();
        // The answers' row must directly follow the numbers' row.
        ASSERT_EQ(answers, numbers + 1) << joined.toStdString();
        const swf::TextLine &numberRow = lines[size_t(numbers)], &answerRow = lines[size_t(answers)];
        // Each box is that of the answer's first letter; it must overlap the number's box across,
        // with up to its own width of slack on the right: a 2 at 90 to 100 and a B at 95 to 105
        // give 95 < 110 and 90 < 105.
        for (const auto &[answer, number] : {std::pair("BC", '2'), std::pair("AD", '4')}) {
            const QRectF box = answerRow.boxes[size_t(answerRow.text.indexOf(QLatin1String(answer)))];
            const QRectF over = numberRow.boxes[size_t(numberRow.text.indexOf(QLatin1Char(number)))];
            EXPECT_TRUE(box.left() < over.right() + box.width() && over.left() < box.right())
                << answer << " stands under " << number;
        }
    }
}

/*
 * Generates the tiny demo site once into a temporary folder and checks it as a client sees it. It
 * covers list pages scraped with the client's cutting rules, paper file names, the two category
 * tree files and the short lists. It also checks the reading and answer movies tag by tag, the
 * signed update package, that regenerating gives identical bytes, and the install step that stages
 * a client folder. All tests share one generated folder and catalog. The regeneration test writes
 * into that folder again, while install writes only into a temporary folder of its own.
 */
#include "site/generator.h"
#include "site/movies.h"
#include "site/pages.h"
#include "tests/site/swfcheck.h"

#include "common/files.h"
#include "common/gbk.h"
#include "common/signature.h"
#include "common/textcut.h"
#include "formats/treelistio.h"
#include "pmcode/pmcode.hpp"
#include "site/swfwriter.h"
#include "swf/movie.h"
#include "swf/pagetext.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

std::string read(const QString &path)
{
    const auto bytes = files::readFile(path);
    if (!bytes)
        throw std::runtime_error("missing " + path.toStdString());
    return *bytes;
}

QString under(const QString &folder, const std::string &gbkName)
{
    // Joins a folder and a GBK name turned into a file-system path.
    return folder + "/" + gbk::toPath(gbkName);
}

// The full names a list page yields under the client's marker and cutting rules.
std::vector<std::string> scrapeFullNames(std::string_view page)
{
    const std::string marker = gbk::literal("<td>名称:");
    std::vector<std::string> names;
    // As the loop uses them, textcut positions start at 1 and 0 means not found. Each pass cuts
    // the page past one marker, skips past the 7-character title=" and takes the text up to the
    // next quote.
    for (std::int64_t i = textcut::pos(marker, page); i > 0; i = textcut::pos(marker, page)) {
        page = textcut::from(page, i + std::int64_t(marker.size()));
        std::string_view t = page;
        t = textcut::from(t, textcut::pos("title=\"", t) + 7);
        names.emplace_back(textcut::left(t, textcut::pos("\"", t) - 1));
    }
    return names;
}

size_t count(std::string_view text, std::string_view what)
{
    size_t n = 0;
    // The search resumes one byte after each hit, so overlapping occurrences are counted too.
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Maps the path of every file in the folder and its subfolders to its bytes. The ordered map lets
// two snapshots of a folder be compared directly.
std::map<QString, std::string> filesUnder(const QString &folder)
{
    std::map<QString, std::string> all;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all[path] = read(path);
    }
    return all;
}

class GeneratedSite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        temp = new QTemporaryDir;
        served = temp->filePath("www");
        site::generate(served, {site::Profile::Tiny, "127.0.0.1:9999"});
        catalog = new site::Catalog(site::buildCatalog(site::Profile::Tiny));
    }
    static void TearDownTestSuite()
    {
        delete catalog;
        delete temp;
    }

    static inline QTemporaryDir *temp = nullptr;
    static inline QString served;
    static inline site::Catalog *catalog = nullptr;
};

TEST_F(GeneratedSite, EveryLeafPageYieldsItsPapersUnderTheScraperRules)
{
    size_t withBlank = 0;
    for (const site::Category *leaf : catalog->leaves()) {
        const std::string page = read(under(served, "soft/" + leaf->path() + "list_1.html"));
        std::vector<std::string> expected;
        for (const site::Paper &paper : leaf->papers)
            expected.push_back(paper.fullName);
        // A leaf's first list page must yield its papers in catalog order, with one <tr> for each
        // paper.
        EXPECT_EQ(scrapeFullNames(page), expected) << leaf->path();
        EXPECT_EQ(count(page, "<tr>"), leaf->papers.size());

        for (const site::Paper &paper : leaf->papers) {
            std::string codes;
            for (size_t level = 0; level < 4; ++level)
                codes += (level < leaf->codes.size() ? leaf->codes[level] : level == 0 ? "00" : "000") + "_";
            const std::string document = read(under(served, "doc/" + paper.fullName));
            // The size field is the document's length in KiB rounded up: 1025 bytes gives 2, and
            // 1024 gives 1.
            const std::string size = std::to_string((document.size() + 1023) / 1024);
            EXPECT_EQ(paper.fullName, paper.kind + "_" + codes + size + "_" + paper.name + ".doc");
            EXPECT_TRUE(paper.kind == "01" || paper.kind == "02");
            EXPECT_EQ(paper.name.find_first_of("_."), std::string::npos) << paper.fullName;
            EXPECT_EQ(site::displayNameOf(paper.fullName), paper.name);
            // rfind starting at 0 only matches at the very start, so this checks that the document
            // begins as RTF.
            EXPECT_EQ(document.rfind("{\\rtf1", 0), 0u);
            withBlank += paper.name.find(' ') != std::string::npos;
        }
    }
    // At least one paper name must contain a blank.
    EXPECT_GT(withBlank, 0u);
}

TEST_F(GeneratedSite, LeavesStandAtDepthsTwoToFourWithPathsAndCodeStrings)
{
    for (const site::Category *leaf : catalog->leaves()) {
        EXPECT_GE(leaf->codes.size(), 2u);
        EXPECT_LE(leaf->codes.size(), 4u);
    }
    const site::Category &first = *catalog->leaves().front();
    EXPECT_EQ(first.path(), "01/001/001/");
    EXPECT_EQ(first.codeString(), "01_001_001_");
}

TEST_F(GeneratedSite, CategoryFilesHoldTheTreeWithPathsAndCodeStrings)
{
    const site::SiteFolders folders = site::foldersOf(served);
    // The served PMClass.tmp must be byte-for-byte the installed PMClass.pmk.
    EXPECT_EQ(read(served + "/update/PMClass.tmp"), read(folders.install + "/PMClass.pmk"));
    // Each tree file is paired with the Category member that gives its second cell: PMClass.tmp
    // holds paths and AddClass.dat holds code strings.
    for (const auto &[file, column1] : {std::pair {served + "/update/PMClass.tmp", &site::Category::path},
             std::pair {folders.install + "/data/AddClass.dat", &site::Category::codeString}}) {
        treelist::ParseResult parsed = treelist::readFile(file, 2);
        ASSERT_TRUE(parsed.document) << file.toStdString() << ": " << parsed.error;
        const std::vector<treelist::Row> rows = treelist::toRows(std::move(*parsed.document));
        std::vector<std::vector<std::string>> leafCells;
        int roots = 0;
        for (size_t k = 0; k < rows.size(); ++k) {
            roots += rows[k].depth == 0 ? 1 : 0;
            // A row is a leaf when it is the last row or the next row is no deeper.
            if (k + 1 == rows.size() || rows[k + 1].depth <= rows[k].depth)
                leafCells.push_back(rows[k].cells);
        }
        std::vector<std::vector<std::string>> expected;
        for (const site::Category *leaf : catalog->leaves())
            expected.push_back({leaf->name, ((*leaf).*column1)()});
        EXPECT_EQ(leafCells, expected) << file.toStdString();
        EXPECT_EQ(roots, int(catalog->roots.size()));
    }
}

TEST_F(GeneratedSite, ShortListsHoldKnownPapers)
{
    std::vector<std::string> all;
    for (const site::Paper *paper : catalog->papers())
        all.push_back(paper->fullName);
    for (const char *page : {"soft/new/index_1.html", "soft/best/index_1.html"}) {
        const std::vector<std::string> names = scrapeFullNames(read(under(served, page)));
        EXPECT_FALSE(names.empty()) << page;
        for (const std::string &name : names)
            EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << page;
    }
    // The first name on the new list must be the catalog's last paper.
    EXPECT_EQ(scrapeFullNames(read(under(served, "soft/new/index_1.html"))).front(), all.back());
}

TEST_F(GeneratedSite, ReadingFilesAndAnswersLieUnderTheNamesTheReaderAsks)
{
    // An answer name changes kind 01 to 14 and 02 to 15, drops the size field and ends in .swf. A
    // paper's reading name only swaps .doc for .swf.
    EXPECT_EQ(site::answerSwfName("01_a_b_c_d_96_my paper.doc"), "14_a_b_c_d_my paper.swf");
    EXPECT_EQ(site::answerSwfName("02_a_b_c_d_55_n.doc"), "15_a_b_c_d_n.swf");
    EXPECT_EQ(site::paperSwfName("01_a_b_c_d_96_my paper.doc"), "01_a_b_c_d_96_my paper.swf");

    size_t answers = 0, papers = 0;
    for (const site::Paper *paper : catalog->papers()) {
        ++papers;
        EXPECT_TRUE(QFile::exists(under(served, "swf/" + site::paperSwfName(paper->fullName))));
        const bool answered = QFile::exists(under(served, "swf/" + site::answerSwfName(paper->fullName)));
        EXPECT_EQ(answered, paper->hasAnswer) << paper->fullName;
        answers += answered;
    }
    EXPECT_GT(answers, 0u);
    // Some papers but not all must have an answer movie.
    EXPECT_LT(answers, papers);
}

TEST_F(GeneratedSite, PaperMoviesHaveOnePageAFrameAndStopAtEach)
{
    bool sawFigure = false;
    for (const site::Paper *paper : catalog->papers()) {
        const swfcheck::Movie movie =
            swfcheck::parse(read(under(served, "swf/" + site::paperSwfName(paper->fullName))));
        EXPECT_EQ(movie.signature, "CWS");
        EXPECT_EQ(movie.version, swf::kVersion);
        EXPECT_EQ(movie.declaredLength, movie.realLength);
        // Ceiling division: n questions at k a page need (n + k − 1) / k frames, so a part-filled
        // last page still counts.
        const int pages = int((site::questionsOf(*paper, site::Profile::Tiny).size() + site::kQuestionsPerPage - 1)
            / site::kQuestionsPerPage);
        EXPECT_EQ(movie.frameCount, pages);

        int frames = 0;
        bool stopped = false, jpeg = false;
        for (const swfcheck::Tag &tag : movie.tags) {
            switch (swf::Tag(tag.code)) {
            case swf::Tag::DoAction:
                // stopped follows the most recent DoAction and is true only when its body is
                // exactly the stop action plus a closing zero byte. Each ShowFrame must come after
                // such a tag, and resets the flag.
                stopped = tag.body == std::string {char(swf::kActionStop), '\0'};
                break;
            case swf::Tag::ShowFrame:
                EXPECT_TRUE(stopped) << "frame " << frames << " of " << paper->fullName;
                stopped = false;
                ++frames;
                break;
            case swf::Tag::DefineShape:
                EXPECT_GT(swfcheck::ShapeEdges(tag.body), 0);
                break;
            case swf::Tag::DefineBitsJPEG2:
                // A DefineBitsJPEG2 body starts with a 2-byte character id, so the JPEG
                // start-of-image marker FF D8 should be at offset 2.
                jpeg = tag.body.substr(2, 2) == "\xFF\xD8";
                break;
            default:
                break;
            }
        }
        EXPECT_EQ(frames, movie.frameCount);
        EXPECT_EQ(movie.tags.back().code, std::uint16_t(swf::Tag::End));
        EXPECT_EQ(jpeg, paper->hasFigure) << paper->fullName;
        sawFigure = sawFigure || jpeg;
    }
    EXPECT_TRUE(sawFigure);
}

// A page's text is set in an embedded font, so the player reads it back as it was written.
TEST(PagesMovie, PageTextReadsBackAsWritten)
{
    const site::MoviePage page {QStringLiteral("2009年高考数学全国卷真题"),
        {QStringLiteral("1. 已知函数 f(x)=x²-2ax+3，求 a 的取值范围"), QStringLiteral("2. 简述 A 与 B 的异同。")}};
    const std::string file = site::pagesMovie({page});
    const swf::Movie movie = swf::Movie::parse(QByteArray(file.data(), qsizetype(file.size())));
    QStringList lines;
    for (const swf::TextLine &line : swf::frameText(movie, 0))
        lines << line.text;
    // The heading is read back first, then the lines in order, with no blanks lost from within
    // them.
    EXPECT_EQ(lines, QStringList({page.heading, page.lines[0], page.lines[1]}));
    EXPECT_TRUE(movie.drawErrors().empty());
}

// A paper's page looks like an exam paper: a ruled score table under the heading, numbered
// questions, options A to D, and on the first page of a paper with a figure a drawing made of
// shapes beside the picture.
TEST_F(GeneratedSite, PaperPagesHoldAScoreTableQuestionsWithOptionsAndADrawing)
{
    bool sawDrawing = false;
    for (const site::Paper *paper : catalog->papers()) {
        const std::string bytes = read(under(served, "swf/" + site::paperSwfName(paper->fullName)));
        const swf::Movie movie = swf::Movie::parse(QByteArray(bytes.data(), qsizetype(bytes.size())));
        QStringList lines;
        for (const swf::TextLine &line : swf::frameText(movie, 0))
            lines << line.text;
        ASSERT_GE(lines.size(), 4) << paper->fullName;
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("题号"))) << lines[1].toStdString();
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("得分"))) << lines[2].toStdString();
        int stems = 0, options = 0;
        for (qsizetype i = 3; i < lines.size(); ++i) {
            // A stem line starts with digits followed by a full-width stop.
            stems += QRegularExpression(QStringLiteral("^\\d+．")).match(lines[i]).hasMatch();
            options += lines[i].startsWith(QStringLiteral("A．"));
        }
        EXPECT_GT(options, 0);
        EXPECT_GT(stems, 0);
        int shapes = 0;
        for (const swfcheck::Tag &tag : swfcheck::parse(bytes).tags)
            shapes += tag.code == std::uint16_t(swf::Tag::DefineShape);
        // The score table's rules, and with a figure its picture and the drawing.
        EXPECT_EQ(shapes, paper->hasFigure ? 3 : 1) << paper->fullName;
        sawDrawing = sawDrawing || paper->hasFigure;
    }
    EXPECT_TRUE(sawDrawing);
}

TEST_F(GeneratedSite, UpdatePackageIsSignedAndTheKeyStaysOutsideTheServedFolder)
{
    const site::SiteFolders folders = site::foldersOf(served);
    const std::string address = read(served + "/update/update.txt");
    // update.txt names the package by the host given to generate.
    EXPECT_EQ(address, "http://127.0.0.1:9999/update/pemra-update-3.sh");
    const std::string package = read(served + "/update/pemra-update-3.sh");
    EXPECT_EQ(package.rfind("#!/bin/sh\n", 0), 0u);
    // The package must be a shell script the owner may execute, whose signature verifies against
    // the public key in the install folder.
    EXPECT_TRUE(QFile::permissions(served + "/update/pemra-update-3.sh") & QFile::ExeOwner);
    const std::string publicKey = read(folders.install + "/update.pub");
    EXPECT_TRUE(signature::verify(publicKey, package, read(served + "/update/pemra-update-3.sh.sig")));
    EXPECT_EQ(read(served + "/update/version.tmp"), "[Version]\r\nVersionTemp=3\r\nCurVersionTemp=3\r\n");
    EXPECT_NE(gbk::toQString(read(served + "/update/updatelog.log")).indexOf(QString::fromUtf8("更新说明")), -1);

    // The private key must sit in the keys folder, and no served file may contain "PRIVATE KEY".
    EXPECT_NE(read(folders.keys + "/update.key").find("PRIVATE KEY"), std::string::npos);
    for (const auto &[path, bytes] : filesUnder(served))
        EXPECT_EQ(bytes.find("PRIVATE KEY"), std::string::npos) << path.toStdString();
}

TEST_F(GeneratedSite, RegeneratingGivesTheSameFiles)
{
    const auto before = filesUnder(served);
    site::generate(served, {site::Profile::Tiny, "127.0.0.1:9999"});
    // Comparing whole snapshots also fails if regeneration adds or leaves behind files.
    EXPECT_EQ(filesUnder(served), before);
}

TEST_F(GeneratedSite, InstallStagesConfigVersionAndDataFiles)
{
    QTemporaryDir app;
    const std::string host = "127.0.0.1:9999";
    site::install(served, app.path(), host, false);
    const std::string config = read(app.filePath("Config.ini"));
    // Config.ini holds the host and the list URL Base64-encoded, and the download folder as a GBK
    // path ending in /doc/.
    EXPECT_NE(config.find("ServerIP=" + pmcode::base64Encode(host) + "\r\n"), std::string::npos);
    EXPECT_NE(
        config.find("ServerListURL=" + pmcode::base64Encode("http://" + host + "/soft/") + "\r\n"), std::string::npos);
    EXPECT_NE(config.find("DownDirPath=" + gbk::fromPath(app.path()) + "/doc/\r\n"), std::string::npos);
    EXPECT_EQ(read(app.filePath("version.cfg")), "[Update]\r\nVersion=3\r\nCurVersion=3\r\n");
    EXPECT_EQ(read(app.filePath("data/MyShitiList.dat")), "");
    EXPECT_EQ(swfcheck::parse(read(app.filePath("data/main.swf"))).frameCount, 1);
    EXPECT_EQ(swfcheck::parse(read(app.filePath("data/sorry.swf"))).frameCount, 1);
    EXPECT_EQ(read(app.filePath("update.pub")), read(site::foldersOf(served).keys + "/update.pub"));
    EXPECT_EQ(read(app.filePath("PMClass.pmk")), read(served + "/update/PMClass.tmp"));
    EXPECT_EQ(read(app.filePath("data/AddClass.dat")), read(site::foldersOf(served).install + "/data/AddClass.dat"));

    // A Config.ini the client has changed stays while it names the same site.
    files::writeFileAtomically(app.filePath("Config.ini"), config + "[Extra]\r\nKept=1\r\n");
    // Called again with the last argument true, install keeps the changed Config.ini but writes
    // version 2 instead of 3.
    site::install(served, app.path(), host, true);
    EXPECT_NE(read(app.filePath("Config.ini")).find("Kept=1"), std::string::npos);
    EXPECT_EQ(read(app.filePath("version.cfg")), "[Update]\r\nVersion=2\r\nCurVersion=2\r\n");

    // With a different host, Config.ini is written afresh and the added section is gone.
    site::install(served, app.path(), "127.0.0.1:7000", false);
    EXPECT_EQ(read(app.filePath("Config.ini")).find("Kept=1"), std::string::npos);
}

} // namespace

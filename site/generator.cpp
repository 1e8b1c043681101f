/*
 * Builds a site folder from the catalog of one profile. It writes a list page for each leaf
 * category, the newest and recommended lists, the home page and each paper's document. For
 * profiles other than Large it also writes a movie of each paper and of each answer sheet. The
 * served update folder gets a signed package script, its version, log and address. A sibling
 * install folder receives the category files, the public key and two waiting movies, and install()
 * later copies them into a client folder with its Config.ini and version.cfg. generate must run
 * before install, because copyInto throws when the install data is missing.
 */
#include "site/generator.h"

#include "common/files.h"
#include "common/gbk.h"
#include "common/profile.h"
#include "common/signature.h"
#include "formats/inifiles.h"
#include "formats/siteaddresses.h"
#include "formats/treelistio.h"
#include "pmcode/pmcode.hpp"
#include "site/exams.h"
#include "site/movies.h"
#include "site/pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace site {

namespace {

// The most papers the newest and the recommended lists each hold.
constexpr size_t kShortListLength = 30;

// Chinese literals go through gbk::literal before they join the GBK names and page bytes written
// here.
std::string lit(const char *utf8)
{
    return gbk::literal(utf8);
}

// Writes bytes under a folder; name is a GBK relative path with "/" separators. A site is
// written before it is served, and the large one holds 100,000 files, so files are written
// in place rather than synced and renamed one by one.
void put(const QString &folder, const std::string &name, std::string_view bytes)
{
    // A failed first open is taken to mean the parent folder is missing, so the folder is created
    // and the open retried once; a second failure surfaces at the write below.
    const QString path = folder + "/" + gbk::toPath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    // A short write or a failed flush throws FileError with the path, so a partly written site is
    // reported rather than passed over.
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.flush())
        throw files::FileError::cannotWrite(path, file.errorString().toStdString());
}

std::vector<std::string> fullNamesOf(const std::vector<const Paper *> &papers)
{
    std::vector<std::string> names;
    for (const Paper *paper : papers)
        names.push_back(paper->fullName);
    return names;
}

// Joins a trail with " > ": {"A", "B", "C"} gives "A > B > C", and an empty trail gives "".
std::string headingOf(const std::vector<std::string> &trail)
{
    std::string heading;
    for (const std::string &name : trail)
        heading += (heading.empty() ? "" : " > ") + name;
    return heading;
}

// Depth first. The trail is taken by value, so each branch adds its own name without touching its
// siblings' trails. Only leaves get a list page, headed by the whole trail from the root down to
// the leaf.
void writeListPages(const QString &dir, const Category &category, std::vector<std::string> trail)
{
    trail.push_back(category.name);
    for (const Category &child : category.children)
        writeListPages(dir, child, trail);
    if (!category.isLeaf())
        return;
    std::vector<const Paper *> papers;
    for (const Paper &paper : category.papers)
        papers.push_back(&paper);
    put(dir, "soft/" + category.path() + std::string(formats::kCategoryListPage),
        listPage(headingOf(trail), fullNamesOf(papers)));
}

void writeShortLists(const QString &dir, const Catalog &catalog)
{
    const std::vector<const Paper *> all = catalog.papers();
    // The last papers in catalog order, latest first: with 10 papers all 10 appear reversed; with
    // 100, papers 99 down to 70.
    std::vector<const Paper *> newest(
        all.rbegin(), all.rbegin() + std::ptrdiff_t(std::min(all.size(), kShortListLength)));
    put(dir, "soft/" + std::string(formats::kNewestListPage), listPage(lit("最新试题"), fullNamesOf(newest)));
    std::vector<const Paper *> best;
    // Every seventh paper from the first, up to 30: with 100 papers that is indices 0, 7, … 98,
    // which is 15 papers.
    for (size_t i = 0; i < all.size() && best.size() < kShortListLength; i += 7)
        best.push_back(all[i]);
    put(dir, "soft/" + std::string(formats::kBestListPage), listPage(lit("推荐试题"), fullNamesOf(best)));
    put(dir, "index.html", homePage(catalog));
}

constexpr qreal kLineUnits = 29; // what a line of a page holds, a Chinese character counting one
constexpr qreal kColumnUnits = 16; // what a line of a column holds

// The score table of an exam paper's first page: a cell for each page's questions.
QStringList scoreTable(int pageCount, qsizetype questions)
{
    // One cell per page plus the label and the total. With 3 pages and 7 questions the rows are
    // "题号|1-3|4-6|7-7|总分" and "得分||||".
    QStringList numbers {QStringLiteral("题号")}, blanks {QStringLiteral("得分")};
    for (int part = 0; part < pageCount; ++part) {
        numbers << QStringLiteral("%1-%2")
                       .arg(part * kQuestionsPerPage + 1)
                       .arg(std::min<qsizetype>((part + 1) * kQuestionsPerPage, questions));
        blanks << QString();
    }
    numbers << QStringLiteral("总分");
    blanks << QString();
    return {numbers.join('|'), blanks.join('|')};
}

// A question where the paper sets it, under the heading of the section it opens.
struct SetQuestion {
    QString sectionHeading; // empty but for a section's first question
    // Points into the ExamPaper built in paperPages, so it is valid only while that exam lives.
    const ExamQuestion *question;
};

std::vector<MoviePage> paperPages(const Paper &paper, Profile profile)
{
    // exam must outlive questions, since every SetQuestion points into its sections.
    const ExamPaper exam = examOf(paper, profile);
    std::vector<SetQuestion> questions;
    for (const ExamSection &section : exam.sections) {
        for (const ExamQuestion &question : section.questions)
            questions.push_back(
                {questions.empty() || &question == &section.questions.front() ? section.heading : QString(),
                    &question});
    }
    // Rounds up: 7 questions at 3 a page make 3 pages, and no questions make no pages.
    const int pageCount = int((questions.size() + kQuestionsPerPage - 1) / kQuestionsPerPage);
    std::vector<MoviePage> pages;
    for (int p = 0; p < pageCount; ++p) {
        MoviePage page;
        page.heading = gbk::toQString(paper.name);
        // Only the first page carries the score table, the header and the notes; the notes become
        // one paragraph whose rows the movie splits at '\n'.
        if (p == 0) {
            page.tableRows = scoreTable(pageCount, qsizetype(questions.size()));
            page.lines << exam.header;
            if (!exam.notes.isEmpty())
                page.lines << exam.notes.join('\n');
        }
        // The later pages of every other paper are set in two columns, the first half of their
        // questions on the left.
        const bool twoColumns = p > 0 && paper.sequence % 2 == 0;
        const size_t first = size_t(p) * kQuestionsPerPage;
        const size_t end = std::min((size_t(p) + 1) * kQuestionsPerPage, questions.size());
        // The left column takes the larger half: questions 3 to 5 give leftEnd 5, so two go left
        // and one goes right.
        const size_t leftEnd = twoColumns ? first + (end - first + 1) / 2 : end;
        for (size_t q = first; q < end; ++q) {
            QStringList &column = q < leftEnd ? page.lines : page.rightColumn;
            if (!questions[q].sectionHeading.isEmpty())
                column << questions[q].sectionHeading;
            column << printedQuestion(*questions[q].question, twoColumns ? kColumnUnits : kLineUnits);
        }
        (twoColumns ? page.rightColumn : page.lines) << QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(pageCount);
        // Both the figure and the drawing go only on the first page of a paper that has a figure.
        page.withFigure = p == 0 && paper.hasFigure;
        page.withDrawing = p == 0 && paper.hasFigure;
        pages.push_back(page);
    }
    return pages;
}

int writeMovies(const QString &dir, const Catalog &catalog)
{
    int movies = 0;
    for (const Paper *paper : catalog.papers()) {
        // A null image is passed for papers without a figure; pagesMovie places no picture for it.
        const QImage figure = paper->hasFigure ? figureImage(paper->sequence) : QImage();
        put(dir, "swf/" + paperSwfName(paper->fullName), pagesMovie(paperPages(*paper, catalog.profile), figure));
        ++movies;
        if (paper->hasAnswer) {
            // Only papers with an answer get a sheet movie, and the count includes it.
            put(dir, "swf/" + answerSwfName(paper->fullName), pagesMovie(answerSheetOf(*paper, catalog.profile)));
            ++movies;
        }
    }
    return movies;
}

// Writes the same version under two keys of one section, for the served version.tmp and the
// client's version.cfg alike.
void writeVersion(
    const QString &path, const char *section, const char *versionKey, const char *companionKey, int version)
{
    profile::ProfileFile file(path);
    file.writeInteger(section, versionKey, version);
    file.writeInteger(section, companionKey, version);
}

std::string packageName()
{
    // With kOfferedVersion 3 this is "pemra-update-3.sh".
    return "pemra-update-" + std::to_string(kOfferedVersion) + ".sh";
}

std::string packageScript()
{
    const std::string version = std::to_string(kOfferedVersion);
    // The script writes version.cfg.new with CRLF lines through printf, then renames it over
    // version.cfg, and starts ./pemra in the background when it is executable.
    return "#!/bin/sh\n"
           "# Pemra update package "
        + version
        + " of the demo site: records the new version beside\n"
          "# the programs and starts the client again.\n"
          "cd \"$(dirname \"$0\")\" || exit 1\n"
          "printf '[Update]\\r\\nVersion="
        + version + "\\r\\nCurVersion=" + version
        + "\\r\\n' > version.cfg.new"
          " && mv version.cfg.new version.cfg\n"
          "if [ -x ./pemra ]; then ./pemra >/dev/null 2>&1 & fi\n";
}

// The private key of the folders, made once and kept outside the served folder.
std::string signingKey(const SiteFolders &folders)
{
    const QString keyPath = folders.keys + "/update.key";
    // An existing key is returned unchanged, so packages from a regenerated site verify against
    // the same public key.
    if (const auto existing = files::readFile(keyPath))
        return *existing;
    const signature::KeyPair pair = signature::generateKeyPair();
    QDir().mkpath(folders.keys);
    files::writeFileAtomically(keyPath, pair.privatePem);
    // Leaves the private key readable and writable by its owner only.
    QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner);
    return pair.privatePem;
}

void writeUpdateFiles(const SiteFolders &folders, const std::string &host)
{
    const std::string privateKey = signingKey(folders);
    // The public key is derived anew each run and written both beside the private key and into the
    // install folder, where install copies it to the client.
    const std::string publicKey = signature::publicKeyOf(privateKey);
    files::writeFileAtomically(folders.keys + "/update.pub", publicKey);
    put(folders.install, "update.pub", publicKey);

    const std::string package = packageScript();
    put(folders.served, "update/" + packageName(), package);
    const QString packagePath = folders.served + "/update/" + QString::fromStdString(packageName());
    // The execute bits are added after put has written the script.
    QFile::setPermissions(
        packagePath, QFile::permissions(packagePath) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // The signature covers the exact script bytes written above.
    put(folders.served, "update/" + packageName() + ".sig", signature::sign(privateKey, package));
    writeVersion(folders.served + "/update/version.tmp", "Version", "VersionTemp", "CurVersionTemp", kOfferedVersion);
    put(folders.served, "update/updatelog.log",
        lit("佩姆(Pemra) 第 ") + std::to_string(kOfferedVersion)
            + lit(" 版更新说明\r\n"
                  "1. 试题库新增高考、考研最新真题。\r\n"
                  "2. 阅读中心支持全屏阅读答案。\r\n"
                  "3. 修正下载中心偶尔不显示进度的问题。\r\n"));
    // update.txt takes the package address for the host given to generate; writePackageAddress can
    // later rewrite it for another host.
    writePackageAddress(folders.served, host);
}

void writeInstallMovies(const QString &installDir)
{
    MoviePage waiting {QStringLiteral("佩姆（Pemra）试题阅读器"),
        {QStringLiteral("请在试题库中选择一套试题阅读。"), QStringLiteral("试题正在载入，请稍候……")}};
    MoviePage sorry {QStringLiteral("对不起，试题获取失败"),
        {QStringLiteral("该试题暂时无法从网站获取。"), QStringLiteral("请检查网络连接后重试。")}};
    // Single-page movies the client shows while waiting and when a paper cannot be fetched.
    put(installDir, "data/main.swf", pagesMovie({waiting}));
    put(installDir, "data/sorry.swf", pagesMovie({sorry}));
}

// Pre-order rows: a category precedes its children, roots at depth 0, and column1 chooses the
// member that fills the second cell.
void addCategoryRows(
    const Category &category, int depth, std::string (Category::*column1)() const, std::vector<treelist::Row> &rows)
{
    treelist::Row row;
    row.depth = depth;
    row.cells = {category.name, (category.*column1)()};
    rows.push_back(std::move(row));
    for (const Category &child : category.children)
        addCategoryRows(child, depth + 1, column1, rows);
}

// A category file: the tree of categories, column 0 the name, column 1 what the reader needs
// of each (the category path for the catalog, the code string for my papers).
void writeCategoryFile(const Catalog &catalog, std::string (Category::*column1)() const, const QString &path)
{
    std::vector<treelist::Row> rows;
    for (const Category &root : catalog.roots)
        addCategoryRows(root, 0, column1, rows);
    QDir().mkpath(QFileInfo(path).absolutePath());
    treelist::writeFile(path, treelist::fromRows(2, treelist::kPlainMask, std::move(rows)));
}

int categoryCount(const Category &category)
{
    // Counts the category itself and all of its descendants.
    int count = 1;
    for (const Category &child : category.children)
        count += categoryCount(child);
    return count;
}

void copyInto(const QString &from, const QString &to)
{
    const auto bytes = files::readFile(from);
    // Each file must already exist in the install folder; a missing one stops install with a hint
    // to generate first.
    if (!bytes)
        throw files::FileError::cannotRead(from, "generate the site first");
    QDir().mkpath(QFileInfo(to).absolutePath());
    files::writeFileAtomically(to, *bytes);
}

// A Config.ini naming the host with every other key at its default, as the client's
// first run would find it, and the list base of that host.
void writeConfig(const std::string &appDir, const std::string &host)
{
    settings::TIniFiles config(appDir);
    // ServerIP holds the host base64-encoded, which install decodes to decide whether to keep the
    // file.
    config.setSoftBase(formats::BuildBaseAddresses(host).soft);
    config.ServerIP = pmcode::base64Encode(host);
    config.Save();
}

} // namespace

SiteFolders foldersOf(const QString &servedDir)
{
    // Relative and trailing-slash paths resolve alike: "/tmp/site/" gives "/tmp/site",
    // "/tmp/site-keys" and "/tmp/site-install".
    const QString served = QDir::cleanPath(QDir(servedDir).absolutePath());
    return {served, served + "-keys", served + "-install"};
}

GenerateSummary generate(const QString &servedDir, const GenerateOptions &options)
{
    const SiteFolders folders = foldersOf(servedDir);
    const Catalog catalog = buildCatalog(options.profile);
    GenerateSummary summary;
    for (const Category &root : catalog.roots) {
        summary.categories += categoryCount(root);
        writeListPages(folders.served, root, {});
    }
    writeShortLists(folders.served, catalog);
    for (const Paper *paper : catalog.papers()) {
        // Papers with filler above zero go through writeDocument to a direct path; the others put
        // their stored document bytes.
        if (paper->filler > 0)
            writeDocument(*paper, folders.served + "/doc/" + gbk::toPath(paper->fullName));
        else
            put(folders.served, "doc/" + paper->fullName, paper->document);
        ++summary.papers;
    }
    // Movies of every paper would make the large site slow to write and big on disk;
    // its benchmarks read lists and categories only.
    if (options.profile != Profile::Large)
        summary.movies = writeMovies(folders.served, catalog);
    writeUpdateFiles(folders, options.host);
    // The served PMClass.tmp and the installed PMClass.pmk carry category paths; AddClass.dat
    // carries code strings.
    writeCategoryFile(catalog, &Category::path, folders.served + "/update/PMClass.tmp");
    writeCategoryFile(catalog, &Category::path, folders.install + "/PMClass.pmk");
    writeCategoryFile(catalog, &Category::codeString, folders.install + "/data/AddClass.dat");
    writeInstallMovies(folders.install);
    put(folders.install, "data/MyShitiList.dat", "");
    summary.leaves = int(catalog.leaves().size());
    return summary;
}

std::string packageAddress(const std::string &host)
{
    return "http://" + host + "/update/" + packageName();
}

void writePackageAddress(const QString &servedDir, const std::string &host)
{
    // foldersOf resolves servedDir the same way generate does, so both name the same update
    // folder.
    put(foldersOf(servedDir).served, "update/update.txt", packageAddress(host));
}

void install(const QString &servedDir, const QString &appDir, const std::string &host, bool offerUpdate)
{
    const SiteFolders folders = foldersOf(servedDir);
    const QString app = QDir::cleanPath(QDir(appDir).absolutePath());
    for (const char *name : {"PMClass.pmk", "update.pub", "data/AddClass.dat", "data/main.swf", "data/sorry.swf"})
        copyInto(folders.install + "/" + name, app + "/" + name);
    for (const char *folder : {"data", "list", "doc", "swf"})
        QDir().mkpath(app + "/" + folder);
    // An existing list is kept; only a missing one is created empty.
    if (!QFile::exists(app + "/data/MyShitiList.dat"))
        files::writeFileAtomically(app + "/data/MyShitiList.dat", "");
    // The client owns Config.ini once it runs; only one for another site is replaced.
    const std::string appGbk = gbk::fromPath(app) + "/";
    settings::TIniFiles existing(appGbk);
    existing.Load();
    // A Config.ini naming another host is deleted and a fresh one saved for this host; one naming
    // this host stays as it is.
    if (pmcode::base64Decode(existing.ServerIP) != host) {
        QFile::remove(app + "/Config.ini");
        writeConfig(appGbk, host);
    }
    QFile::remove(app + "/version.cfg");
    // version.cfg is rebuilt on every install: with offerUpdate and kOfferedVersion 3 it records
    // 2, so the site's 3 reads as newer.
    writeVersion(app + "/version.cfg", "Update", "Version", "CurVersion", kOfferedVersion - (offerUpdate ? 1 : 0));
}

} // namespace site

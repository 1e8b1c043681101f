/*
 * Finds the files of an installation that the paper index holds and says what kind each is.
 * allSources reads the my papers list first, then lists the reading folder, the download folder
 * and the list cache folder, then adds the newest list cache and the notebook. sourceAt applies
 * the same tests to one path, in the same order, so a listed paper keeps its MyPaper kind wherever
 * it lies. paperNameOf and categoryOf read display names and category codes out of file names.
 */
#include "client/core/search/papersources.h"

#include "client/core/configuration.h"
#include "client/core/mypapers/myshitilist.h"
#include "client/core/mypapers/paperkeys.h"
#include "common/gbk.h"

#include <QDir>
#include <QFileInfo>

namespace search {

namespace {

const QString ListCacheSuffix = QStringLiteral(".dat");
const QString PartialSuffix = QStringLiteral(".part");
const QString PartialInfoSuffix = QStringLiteral(".part.info");

// Nothing when the path is missing or is not a regular file; size and time are read now, while
// name and category stay empty for the caller to fill.
std::optional<Source> sourceOfFile(const QString &path, Kind kind)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return std::nullopt;
    return Source {file.absoluteFilePath(), kind, file.size(), file.lastModified().toMSecsSinceEpoch(), {}, {}};
}

// The notebook's file as it stands with its write-ahead log, where its latest changes lie until
// they are copied into the file: a change to either is a change of the notebook.
std::optional<Source> notebookSource(const core::Installation &installation)
{
    std::optional<Source> source = sourceOfFile(installation.notebookFile(), Kind::Notebook);
    // The log's size is added and the later of the two times is kept, so a change that lies only
    // in the log still changes the source: a 40960-byte file with an 8192-byte log counts as
    // 49152.
    if (const QFileInfo log(installation.notebookFile() + QStringLiteral("-wal")); source && log.isFile()) {
        source->size += log.size();
        source->modified = std::max<std::int64_t>(source->modified, log.lastModified().toMSecsSinceEpoch());
    }
    return source;
}

bool isAnswerSheet(const QString &fileName)
{
    return fileName.startsWith(QLatin1String("14_")) || fileName.startsWith(QLatin1String("15_"));
}

bool isReadingFile(const QFileInfo &file)
{
    return file.isFile() && file.suffix().compare(QLatin1String("swf"), Qt::CaseInsensitive) == 0;
}

// What the download center leaves beside a document while it fetches it.
bool isPartial(const QString &fileName)
{
    // A name starting with "." counts as partial too, so every hidden file is skipped.
    return fileName.endsWith(PartialSuffix) || fileName.endsWith(PartialInfoSuffix) || fileName.startsWith('.');
}

Kind readingKind(const QString &fileName)
{
    return isAnswerSheet(fileName) ? Kind::Answers : Kind::Reading;
}

QFileInfoList filesIn(const QString &folder)
{
    // Only plain files, sorted by name; a folder that does not exist gives an empty list.
    return QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

bool isIn(const QString &folder, const QString &path)
{
    // Compares the file's parent folder with the folder, both cleaned, so only direct children
    // match and files in subfolders do not; the comparison is case-sensitive.
    return QDir::cleanPath(QFileInfo(path).absolutePath()) == QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Reading:
        return "reading";
    case Kind::Answers:
        return "answers";
    case Kind::Document:
        return "document";
    case Kind::MyPaper:
        return "mypapers";
    case Kind::Catalog:
        return "catalog";
    case Kind::Notebook:
        return "notebook";
    }
    // Reached only for a value outside the enum.
    return "";
}

QString kindCaption(Kind kind)
{
    switch (kind) {
    case Kind::Reading:
        return QStringLiteral("阅读文件");
    case Kind::Answers:
        return QStringLiteral("答案");
    case Kind::Document:
        return QStringLiteral("下载的试题");
    case Kind::MyPaper:
        return QStringLiteral("我的试题");
    case Kind::Catalog:
        return QStringLiteral("试题库");
    case Kind::Notebook:
        return QStringLiteral("错题本");
    }
    return {};
}

Places Places::ofInstallation(const core::Installation &installation)
{
    core::Configuration config(installation);
    config.load();
    return withDownloadDir(installation, config->DownDirPath);
}

Places Places::withDownloadDir(const core::Installation &installation, const std::string &downDirPath)
{
    // An empty setting falls back to the installation's documents folder; the trailing "/" is what
    // Places promises its users.
    QString downloadDir = downDirPath.empty() ? installation.documentsDir() : gbk::toPath(downDirPath);
    if (!downloadDir.endsWith(u'/'))
        downloadDir += u'/';
    return {installation, downloadDir};
}

std::vector<Source> myPaperSources(const Places &places)
{
    std::vector<Source> sources;
    std::vector<mypapers::Paper> papers;
    try {
        papers = mypapers::readPapers(places.installation);
    } catch (const std::exception &) {
        return sources; // an unreadable list holds no papers for the index
    }
    for (const mypapers::Paper &paper : papers) {
        // A listed paper whose file is gone is dropped.
        std::optional<Source> source = sourceOfFile(paper.path, Kind::MyPaper);
        if (!source)
            continue;
        source->name = paper.name;
        source->category = mypapers::CategoryCodesOf(paper.key);
        sources.push_back(*source);
    }
    return sources;
}

std::vector<Source> allSources(const Places &places)
{
    // My papers come first and their paths are kept, so a folder scan below cannot add the same
    // file again under another kind.
    std::vector<Source> sources = myPaperSources(places);
    std::vector<QString> myPaths;
    for (const Source &source : sources)
        myPaths.push_back(source.path);
    const auto add = [&](const QFileInfo &file, Kind kind) {
        const QString path = file.absoluteFilePath();
        if (std::find(myPaths.begin(), myPaths.end(), path) == myPaths.end())
            sources.push_back({path, kind, file.size(), file.lastModified().toMSecsSinceEpoch(), {}, {}});
    };
    for (const QFileInfo &file : filesIn(places.installation.readingDir())) {
        if (isReadingFile(file))
            add(file, readingKind(file.fileName()));
    }
    for (const QFileInfo &file : filesIn(places.downloadDir)) {
        if (!isPartial(file.fileName()))
            add(file, Kind::Document);
    }
    for (const QFileInfo &file : filesIn(places.installation.listCacheDir())) {
        if (file.fileName().endsWith(ListCacheSuffix))
            add(file, Kind::Catalog);
    }
    // The newest list cache is added by its own path, even when it lacks the ".dat" suffix or lies
    // outside the cache folder.
    if (QFileInfo newest(places.installation.newestListCache()); newest.isFile())
        add(newest, Kind::Catalog);
    if (std::optional<Source> notebook = notebookSource(places.installation))
        sources.push_back(*notebook);
    return sources;
}

std::optional<Source> sourceAt(const Places &places, const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The list is read again on each call, so a paper added or removed from it counts at once.
    for (const Source &mine : myPaperSources(places)) {
        if (mine.path == absolute)
            return mine;
    }
    const QFileInfo file(absolute);
    const QString name = file.fileName();
    if (isIn(places.installation.readingDir(), absolute) && isReadingFile(file))
        return sourceOfFile(absolute, readingKind(name));
    if (isIn(places.downloadDir, absolute) && !isPartial(name))
        return sourceOfFile(absolute, Kind::Document);
    if ((isIn(places.installation.listCacheDir(), absolute) && name.endsWith(ListCacheSuffix))
        || absolute == QFileInfo(places.installation.newestListCache()).absoluteFilePath())
        return sourceOfFile(absolute, Kind::Catalog);
    if (absolute == QFileInfo(places.installation.notebookFile()).absoluteFilePath())
        return notebookSource(places.installation);
    return std::nullopt;
}

QString paperNameOf(const QString &fileName, Kind kind)
{
    // Example: "01_02_03_04_05_1234_Title.swf" as a Document has six "_", so section 6 gives
    // "Title.swf" and the cut at the first "." gives "Title"; as Answers,
    // "14_a_b_c_d_My%20Name.swf" gives "My Name". A name with a "." in it is cut at that dot.
    const int fieldsBeforeName = kind == Kind::Answers ? 5 : 6;
    if (fileName.count('_') >= fieldsBeforeName) {
        QString name = fileName.section('_', fieldsBeforeName).section('.', 0, 0);
        if (kind == Kind::Answers)
            name.replace(QLatin1String("%20"), QLatin1String(" "));
        if (!name.isEmpty())
            return name;
    }
    // completeBaseName drops only the last extension; a name that leaves nothing, such as ".swf",
    // is returned whole.
    const QString base = QFileInfo(fileName).completeBaseName();
    return base.isEmpty() ? fileName : base;
}

QString categoryOf(const QString &fileName)
{
    // Fewer than five "_" cannot be the full-name form, so no codes are read from it.
    if (fileName.count('_') < 5)
        return {};
    return mypapers::CategoryCodesOf(fileName);
}

} // namespace search

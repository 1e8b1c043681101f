/*
 * Builds every path of the client from a layout and four base folders. The factories pick Portable
 * or Installed and fill the folders, the constructor gives each one a trailing slash, and each
 * accessor joins a fixed name onto one of them. Installed paths rest on the XDG locations and on
 * the package prefix two levels above the program folder. Only prepare() writes to disk, making
 * the user's folders and copying the shipped defaults into them.
 */
#include "client/core/installation.h"

#include "common/files.h"
#include "common/gbk.h"
#include "formats/scraper.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace core {

namespace {

// The package's desktop id: its desktop entry, icons and metadata are named after it.
const QString kDesktopId = QStringLiteral("org.pemra.Pemra");
// The folder of a user's data and of their settings inside the XDG homes.
const QString kUserFolder = QStringLiteral("/pemra/");

// Adds the slash only when it is missing, so "a" and "a/" both give "a/" and every accessor can
// join a bare name onto a folder.
QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// <prefix>/lib/pemra/ gives <prefix>/.
QString prefixOf(const QString &programDir)
{
    // With "/usr/lib/pemra/" the join is "/usr/lib/pemra/../..", which cleanPath folds to "/usr",
    // and withSlash makes it "/usr/". The argument must already end in a slash, as m_programDir
    // does.
    return withSlash(QDir::cleanPath(programDir + "../.."));
}

// Creates the folder with any missing parents. mkpath also succeeds when the folder already
// exists, so prepare() can call this on every start; a failure throws, naming the folder in native
// separators.
void makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw files::FileError::cannotWrite(QDir::toNativeSeparators(folder), "cannot make the folder");
}

} // namespace

// Each folder is stored with a trailing slash, so the factories may pass a program folder or a
// download location without one.
Installation::Installation(Layout layout, QString programDir, QString userDir, QString configDir, QString documentsDir)
    : m_layout(layout)
    , m_programDir(withSlash(std::move(programDir)))
    , m_userDir(withSlash(std::move(userDir)))
    , m_configDir(withSlash(std::move(configDir)))
    , m_documentsDir(withSlash(std::move(documentsDir)))
{
}

Installation Installation::portable(const QString &programDir)
{
    const QString folder = withSlash(programDir);
    // User data, settings and defaults all share the program folder; only documents get the doc/
    // subfolder.
    return Installation(Layout::Portable, folder, folder, folder, folder + QStringLiteral("doc/"));
}

Installation Installation::installed(const QString &programDir)
{
    // programDir gets its slash in the constructor. kUserFolder supplies both separators, so a
    // data home of ~/.local/share gives ~/.local/share/pemra/. Downloads get no subfolder.
    return Installation(Layout::Installed, programDir,
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + kUserFolder,
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + kUserFolder,
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

Installation Installation::forProgramDir(const QString &programDir)
{
    const QFileInfo folder(programDir);
    // Both tests must pass, so a read-only folder that holds data/ still takes the installed
    // layout and the user's XDG folders.
    if (folder.isWritable() && QFileInfo(withSlash(programDir) + QStringLiteral("data")).isDir())
        return portable(programDir);
    return installed(programDir);
}

Installation Installation::ofRunningProgram()
{
    return forProgramDir(QCoreApplication::applicationDirPath());
}

void Installation::prepare() const
{
    // In the portable layout the defaults folder and the user's folder are the same, so there is
    // nothing to make or copy.
    if (m_layout == Layout::Portable)
        return;
    for (const QString &folder : {m_configDir, dataDir(), listCacheDir(), readingDir(), m_documentsDir})
        makeFolder(folder);
    const QString defaults = defaultsDir();
    QDirIterator shipped(defaults, QDir::Files, QDirIterator::Subdirectories);
    while (shipped.hasNext()) {
        const QString from = shipped.next();
        const QString relative = from.mid(defaults.size());
        // Only a top-level Config.ini goes to the config home. Every other file, one in a
        // subfolder included, keeps its relative place under the user's data folder.
        const QString to = relative == QStringLiteral("Config.ini") ? configFile() : m_userDir + relative;
        // An existing file is kept. version.cfg is copied over on every start, so it always
        // matches the package's defaults.
        if (QFileInfo::exists(to) && relative != QStringLiteral("version.cfg"))
            continue;
        const std::optional<std::string> bytes = files::readFile(from);
        if (!bytes)
            throw files::FileError::cannotRead(from);
        // A file in a subfolder of the defaults may need folders that the list above did not make.
        makeFolder(QFileInfo(to).absolutePath());
        files::writeFileAtomically(to, *bytes);
    }
}

QString Installation::programDir() const
{
    return m_programDir;
}

QString Installation::defaultsDir() const
{
    if (m_layout == Layout::Portable)
        return m_programDir;
    // For example, a program folder of /usr/lib/pemra/ gives /usr/share/pemra/.
    return prefixOf(m_programDir) + QStringLiteral("share/pemra/");
}

QString Installation::dataDir() const
{
    return m_userDir + QStringLiteral("data/");
}

QString Installation::listCacheDir() const
{
    return m_userDir + QStringLiteral("list/");
}

QString Installation::readingDir() const
{
    return m_userDir + QStringLiteral("swf/");
}

QString Installation::documentsDir() const
{
    return m_documentsDir;
}

QString Installation::configFile() const
{
    return m_configDir + QStringLiteral("Config.ini");
}

QString Installation::categoryFile() const
{
    return m_userDir + QStringLiteral("PMClass.pmk");
}

QString Installation::categoryDownloadFile() const
{
    return m_userDir + QStringLiteral("PMClass.tmp");
}

QString Installation::updaterProgram() const
{
    return m_programDir + QStringLiteral("PMUpdate");
}

QString Installation::helpFile() const
{
    return defaultsDir() + QStringLiteral("help.CHM");
}

QString Installation::listFile(const std::string &name) const
{
    return dataDir() + gbk::toPath(name);
}

QString Installation::listCacheFile(const std::string &categoryPath) const
{
    return listCacheDir() + gbk::toPath(formats::CacheFileName(categoryPath));
}

QString Installation::myPapersListFile() const
{
    return dataDir() + QStringLiteral("MyShitiList.dat");
}

QString Installation::newestListCache() const
{
    return dataDir() + QStringLiteral("newweb.dat");
}

QString Installation::myPaperCategoriesFile() const
{
    return dataDir() + QStringLiteral("AddClass.dat");
}

QString Installation::readerSettingsFile() const
{
    return dataDir() + QStringLiteral("Reader.ini");
}

QString Installation::waitingMovie() const
{
    return dataDir() + QStringLiteral("main.swf");
}

QString Installation::failedMovie() const
{
    return dataDir() + QStringLiteral("sorry.swf");
}

QString Installation::paperIndexFile() const
{
    return dataDir() + QStringLiteral("paperindex.db");
}

QString Installation::pageTextCacheDir() const
{
    return dataDir();
}

QString Installation::notebookFile() const
{
    return dataDir() + QStringLiteral("notebook.db");
}

QString Installation::notebookDir() const
{
    return dataDir() + QStringLiteral("notebook/");
}

std::string Installation::versionFilesDirBytes() const
{
    return gbk::fromPath(m_userDir);
}

platform::Launcher Installation::launcher() const
{
    // The portable entry starts the program file with its own folder as the second field. The
    // installed entry starts <prefix>/bin/pemra and leaves that field empty.
    if (m_layout == Layout::Portable)
        return {m_programDir + QStringLiteral("pemra"), m_programDir, launcherIcon()};
    return {prefixOf(m_programDir) + QStringLiteral("bin/pemra"), {}, launcherIcon()};
}

QString Installation::launcherIcon() const
{
    return m_layout == Layout::Portable ? m_programDir + QStringLiteral("pemra.png") : kDesktopId;
}

} // namespace core

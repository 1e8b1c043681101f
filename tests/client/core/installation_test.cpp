#include "client/core/installation.h"

#include "common/files.h"
#include "common/gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using core::Installation;

// The portable folder is what the installer ships and the updater updates: every file keeps the
// name and place those two rely on, whatever the folder is called.
TEST(Installation, ThePortableLayoutKeepsEveryFileInItsPlaceInTheProgramFolder)
{
    const Installation installation = Installation::portable(QString::fromUtf8("/opt/佩姆 试题"));
    const QString root = QString::fromUtf8("/opt/佩姆 试题/");
    const std::pair<std::function<QString()>, const char *> cases[] = {
        {[&] { return installation.programDir(); }, ""},
        {[&] { return installation.dataDir(); }, "data/"},
        {[&] { return installation.listCacheDir(); }, "list/"},
        {[&] { return installation.readingDir(); }, "swf/"},
        {[&] { return installation.documentsDir(); }, "doc/"},
        {[&] { return installation.configFile(); }, "Config.ini"},
        {[&] { return installation.categoryFile(); }, "PMClass.pmk"},
        {[&] { return installation.categoryDownloadFile(); }, "PMClass.tmp"},
        {[&] { return installation.updaterProgram(); }, "PMUpdate"},
        {[&] { return installation.helpFile(); }, "help.CHM"},
        {[&] { return installation.listFile("readList.dat"); }, "data/readList.dat"},
        {[&] { return installation.myPaperCategoriesFile(); }, "data/AddClass.dat"},
        {[&] { return installation.readerSettingsFile(); }, "data/Reader.ini"},
        {[&] { return installation.waitingMovie(); }, "data/main.swf"},
        {[&] { return installation.failedMovie(); }, "data/sorry.swf"},
        {[&] { return installation.paperIndexFile(); }, "data/paperindex.db"},
        {[&] { return installation.notebookFile(); }, "data/notebook.db"},
        {[&] { return installation.notebookDir(); }, "data/notebook/"},
        {[&] { return installation.pageTextCacheDir(); }, "data/"},
    };
    for (const auto &[path, relative] : cases)
        EXPECT_EQ(path(), root + QString::fromUtf8(relative));
    EXPECT_EQ(installation.versionFilesDirBytes(), gbk::fromPath(root)) << "the updater's files name the folder in GBK";
}

TEST(Installation, AListCacheFileIsNamedByItsCategoryPath)
{
    const Installation installation = Installation::portable("/app/");
    EXPECT_EQ(installation.listCacheFile(gbk::fromQString(QString::fromUtf8("gaokao/数学/"))),
        QString::fromUtf8("/app/list/gaokao_数学_.dat"));
}

TEST(Installation, TheRunningProgramsFolderIsItsProgramFolder)
{
    EXPECT_EQ(Installation::ofRunningProgram().programDir(), QCoreApplication::applicationDirPath() + "/");
}

namespace {

// The user's folders are where the environment says; each case sets its own and puts back
// what the test run had.
class Environment {
public:
    Environment()
    {
        for (const char *name : kNames)
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    ~Environment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    static void set(const char *name, const QString &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }

private:
    static constexpr const char *kNames[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

void put(const QString &path, const std::string &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    files::writeFileAtomically(path, bytes);
}

std::string contentOf(const QString &path)
{
    return files::readFile(path).value_or("<missing>");
}

// Every file under a folder with its bytes, to see that nothing there changed.
std::map<QString, std::string> filesUnder(const QString &folder)
{
    std::map<QString, std::string> found;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found[path] = QFileInfo(path).isDir() ? "<folder>" : contentOf(path);
    }
    return found;
}

} // namespace

// A package puts the programs in <prefix>/lib/pemra and its defaults in <prefix>/share/pemra.
// Which layout a program folder gets, where the user's files then lie, and what the first start
// makes of the package's defaults. A folder that cannot be made is named, and the user's files
// stay as they were.
TEST(Installation, TheLayoutFollowsTheProgramFolderAndTheUsersFoldersStartFromTheDefaults)
{
    using Layout = Installation::Layout;
    struct Case {
        const char *what;
        bool writable;
        bool holdsData;
        const char *dataHome; // under the case's root; nullptr: not set
        const char *configHome;
        Layout layout;
        const char *dataDir; // under the root
        const char *configFile;
        const char *documentsDir;
        bool fails;
    };
    const Case cases[] = {
        {"a writable folder with its data", true, true, "xdg/data", "xdg/config", Layout::Portable,
            "usr/lib/pemra/data/", "usr/lib/pemra/Config.ini", "usr/lib/pemra/doc/", false},
        {"a writable folder without data", true, false, "xdg/data", "xdg/config", Layout::Installed,
            "xdg/data/pemra/data/", "xdg/config/pemra/Config.ini", "home/Downloads/", false},
        {"a read-only folder with its data", false, true, "xdg/data", "xdg/config", Layout::Installed,
            "xdg/data/pemra/data/", "xdg/config/pemra/Config.ini", "home/Downloads/", false},
        {"a read-only folder without XDG variables", false, false, nullptr, nullptr, Layout::Installed,
            "home/.local/share/pemra/data/", "home/.config/pemra/Config.ini", "home/Downloads/", false},
        {"a data folder that cannot be made", false, false, "blocked/data", "xdg/config", Layout::Installed,
            "blocked/data/pemra/data/", "xdg/config/pemra/Config.ini", "home/Downloads/", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Environment environment;
        QTemporaryDir root;
        const auto at = [&](const char *relative) { return root.filePath(QString::fromUtf8(relative)); };
        const QString programDir = at("usr/lib/pemra/");
        put(programDir + "pemra", "program");
        if (c.holdsData)
            QDir().mkpath(programDir + "data");
        put(at("usr/share/pemra/Config.ini"), "package settings");
        put(at("usr/share/pemra/version.cfg"), "package version");
        put(at("usr/share/pemra/data/main.swf"), "movie");
        put(at("blocked"), "a file where a folder should be");
        // The user had started an older package: their settings and version file are there.
        put(at(c.configFile), "my settings");
        Environment::set("HOME", at("home"));
        Environment::set("XDG_DATA_HOME", c.dataHome ? at(c.dataHome) : QString());
        Environment::set("XDG_CONFIG_HOME", c.configHome ? at(c.configHome) : QString());
        if (!c.writable)
            QFile::setPermissions(programDir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        if (!c.writable && c.holdsData && QFileInfo(programDir).isWritable()) {
            // Root may write into any folder: only its data tells this folder from a portable one
            // then, so this case needs an ordinary user.
            std::cout << "[ note ] \"" << c.what << "\" not checked: this user may write into read-only folders\n";
            continue;
        }
        const auto programFiles = filesUnder(at("usr"));

        const Installation installation = Installation::forProgramDir(programDir);
        EXPECT_EQ(installation.layout(), c.layout);
        EXPECT_EQ(installation.updatedByUpdater(), c.layout == Layout::Portable);
        EXPECT_EQ(installation.programDir(), programDir);
        EXPECT_EQ(installation.dataDir(), at(c.dataDir));
        EXPECT_EQ(installation.configFile(), at(c.configFile));
        EXPECT_EQ(installation.documentsDir(), at(c.documentsDir));
        EXPECT_EQ(installation.updaterProgram(), programDir + "PMUpdate");

        try {
            installation.prepare();
            EXPECT_FALSE(c.fails) << "no failure reported";
        } catch (const files::FileError &failure) {
            EXPECT_TRUE(c.fails) << failure.what();
            EXPECT_TRUE(QString::fromUtf8(failure.what()).contains(at("blocked/data")))
                << "the message names the folder: " << failure.what();
        }
        EXPECT_EQ(contentOf(installation.configFile()), "my settings") << "the user's settings are kept";
        EXPECT_EQ(filesUnder(at("usr")), programFiles) << "nothing is written beside the programs";
        if (c.layout == Layout::Installed && !c.fails) {
            EXPECT_EQ(contentOf(installation.waitingMovie()), "movie") << "the data comes from the package";
            EXPECT_EQ(contentOf(gbk::toPath(installation.versionFilesDirBytes()) + "version.cfg"), "package version")
                << "the installed version is the package's";
            EXPECT_TRUE(QFileInfo(installation.readingDir()).isDir());
            EXPECT_TRUE(QFileInfo(installation.documentsDir()).isDir());
        }
        QFile::setPermissions(programDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// The picture of the autostart entry and the desktop link lies beside the programs only in the
// portable folder; installed, the package ships the theme's icon and no pemra.png.
TEST(Installation, TheEntriesStartTheLayoutsProgramAndShowItsIcon)
{
    const struct {
        const char *what;
        Installation installation;
        QString program, folder, icon;
    } cases[] = {
        {"portable", Installation::portable("/home/u/pemra"), "/home/u/pemra/pemra", "/home/u/pemra/",
            "/home/u/pemra/pemra.png"},
        {"installed", Installation::installed("/usr/lib/pemra"), "/usr/bin/pemra", "", "org.pemra.Pemra"},
    };
    for (const auto &c : cases) {
        const platform::Launcher launcher = c.installation.launcher();
        EXPECT_EQ(launcher.program, c.program) << c.what;
        EXPECT_EQ(launcher.folder, c.folder) << c.what;
        EXPECT_EQ(launcher.icon, c.icon) << c.what;
        EXPECT_EQ(c.installation.launcherIcon(), c.icon) << c.what;
    }
}

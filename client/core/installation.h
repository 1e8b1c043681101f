// Where the client's files lie. This is the one place that knows the installation's layout:
// every path the client reads or writes comes from here, and nothing else joins folder names.
#pragma once

#include "client/platform/desktop.h"

#include <QString>

#include <string>

namespace core {

class Installation {
public:
    enum class Layout {
        // The program's folder holds the programs, the shipped files and the user's data, and
        // the updater updates it in place.
        Portable,
        // The programs lie read-only where a package put them (<prefix>/lib/pemra), the package's
        // defaults in <prefix>/share/pemra. Each user's data lies in their XDG data home, their
        // settings in their XDG config home, and downloads go to their download folder.
        Installed,
    };

    static Installation portable(const QString &programDir);
    // The installed layout of programs in programDir, with the user's folders as the
    // environment names them now (XDG_DATA_HOME, XDG_CONFIG_HOME, HOME, the download folder).
    static Installation installed(const QString &programDir);
    // Portable when programDir is writable and holds its data (a data/ folder); installed
    // otherwise.
    static Installation forProgramDir(const QString &programDir);
    // The layout of the running program's folder.
    static Installation ofRunningProgram();

    Layout layout() const { return m_layout; }
    // Only the portable folder is the updater's to replace; a package manager owns the other.
    bool updatedByUpdater() const { return m_layout == Layout::Portable; }

    // Makes the user's folders on the first start of the installed layout, filled with the
    // package's defaults, and completes them on later starts: a file the user has is never
    // replaced, except version.cfg, which is the package's. The portable folder is left as it
    // is. Throws files::FileError naming the folder or file that could not be made.
    void prepare() const;

    // Folders, each ending in "/".
    QString programDir() const; // the programs and the codec library
    QString defaultsDir() const; // what a user's folders start from (the portable folder itself)
    QString dataDir() const; // data/: list files, the reader's movies, caches, the paper index
    QString listCacheDir() const; // list/: one cache file per leaf category
    QString readingDir() const; // swf/: reading files fetched from the site
    QString documentsDir() const; // where downloads go unless the settings say otherwise

    QString configFile() const; // Config.ini
    QString categoryFile() const; // PMClass.pmk
    QString categoryDownloadFile() const; // PMClass.tmp
    QString updaterProgram() const; // PMUpdate
    QString helpFile() const; // help.CHM
    // A task list's file of data/ by its fixed name (downloads::listfiles, GBK).
    QString listFile(const std::string &name) const;
    // The list cache file of a category, by its category path (GBK).
    QString listCacheFile(const std::string &categoryPath) const;
    QString myPapersListFile() const; // data/MyShitiList.dat
    QString newestListCache() const; // data/newweb.dat: the last newest or recommended page
    QString myPaperCategoriesFile() const; // data/AddClass.dat
    QString readerSettingsFile() const; // data/Reader.ini
    QString waitingMovie() const; // data/main.swf: played while a paper arrives
    QString failedMovie() const; // data/sorry.swf: played when a paper cannot be read
    QString paperIndexFile() const; // data/paperindex.db
    QString pageTextCacheDir() const; // where recognition keeps what it read of pages
    QString notebookFile() const; // data/notebook.db: the question notebook, the user's own data
    // data/notebook/: the notebook's copies of movies, its daily copies and what was set aside
    QString notebookDir() const;

    // The folder of version.cfg and version.tmp as GBK bytes ending in "/", as the version
    // files name it: the program's folder, which the updater shares, in the portable layout.
    std::string versionFilesDirBytes() const;

    // What the autostart entry and the desktop link start, and the icon they show: the program
    // file and its picture in the portable folder, the command on the PATH and the themed icon
    // of the package in the installed layout.
    platform::Launcher launcher() const;
    // The picture those entries show: pemra.png beside the programs in the portable folder, the
    // package's themed icon (a name the icon theme finds) in the installed layout, where no
    // picture lies beside the programs.
    QString launcherIcon() const;

private:
    Installation(Layout layout, QString programDir, QString userDir, QString configDir, QString documentsDir);

    Layout m_layout;
    QString m_programDir;
    QString m_userDir; // the user's data: the program's folder when portable
    QString m_configDir; // where Config.ini lies
    QString m_documentsDir;
};

} // namespace core

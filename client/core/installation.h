// Where the client's files lie. This is the one place that knows the installation's layout:
// every path the client reads or writes comes from here, and nothing else joins folder names.
#pragma once

#include <QString>

#include <string>

namespace core {

class Installation {
public:
    // The portable layout: the program's folder (a file-system path) holds the programs, the
    // shipped files and the user's data, and the updater updates it in place.
    static Installation portable(const QString &programDir);
    // The portable layout of the running program's folder.
    static Installation ofRunningProgram();

    // Folders, each ending in "/".
    QString programDir() const; // the programs, the codec library and the version files
    QString dataDir() const; // data/: list files, the reader's movies, caches, the paper index
    QString listCacheDir() const; // list/: one cache file per leaf category
    QString readingDir() const; // swf/: reading files fetched from the site
    QString documentsDir() const; // doc/: where downloads go unless the settings say otherwise

    QString configFile() const; // Config.ini
    QString categoryFile() const; // PMClass.pmk
    QString categoryDownloadFile() const; // PMClass.tmp
    QString updaterProgram() const; // PMUpdate
    QString helpFile() const; // help.CHM
    // A list file of data/ by its fixed name (core::listfiles, GBK).
    QString listFile(const std::string &name) const;
    // The list cache file of a category, by its category path (GBK).
    QString listCacheFile(const std::string &categoryPath) const;
    QString myPaperCategoriesFile() const; // data/AddClass.dat
    QString readerSettingsFile() const; // data/Reader.ini
    QString waitingMovie() const; // data/main.swf: played while a paper arrives
    QString failedMovie() const; // data/sorry.swf: played when a paper cannot be read
    QString paperIndexFile() const; // data/paperindex.db
    QString pageTextCacheDir() const; // where recognition keeps what it read of pages
    QString notebookFile() const; // data/notebook.db: the question notebook, the user's own data
    // data/notebook/: the notebook's copies of movies, its daily copies and what was set aside
    QString notebookDir() const;

    // The program's folder as GBK bytes ending in "/", for the files shared with the updater,
    // which name it so.
    std::string programDirBytes() const;

private:
    explicit Installation(QString programDir);

    QString m_programDir;
};

} // namespace core

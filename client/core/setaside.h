// Files the client keeps and rewrites that were found damaged when read. Each is moved aside
// beside itself (files::setAside), never deleted, and the client goes on as if it were empty;
// the next save then writes a new file and the damaged bytes stay in the copy. What was set
// aside is noted here, in one place for the whole process, for the window to tell the person.
#pragma once

#include <QObject>
#include <QString>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace core {

// The files of the client whose loss a person would feel, as the person knows them.
enum class KeptFile {
    DownloadingList, // data/downloadingList.dat
    DownedList, // data/downedlist.dat
    AllTasksList, // data/downalllist.dat
    RecycleBin, // data/delList.dat
    ReadList, // data/readList.dat
    MyPapersList, // data/MyShitiList.dat
    MyPaperCategories, // data/AddClass.dat
    ListCache, // a category's page under list/, or data/newweb.dat
    Configuration, // Config.ini
};

struct SetAsideFile {
    KeptFile kept;
    QString file; // where it lay
    // Where it lies now; empty when it could not be moved: it then stays where it was, and
    // nothing writes over it in this run.
    QString copy;
    std::string why; // technical detail, in English
};

class SetAsideFiles : public QObject {
    Q_OBJECT
public:
    // The one record of the process; it lives on the application's thread.
    static SetAsideFiles &instance();

    // Moves a damaged file aside and notes it. False when it could not be moved: the caller must
    // not write that file then. A file that could not be moved is noted once. Any thread.
    bool setAside(KeptFile kept, const QString &file, const std::string &why);
    // False for a damaged file that could not be set aside: nothing writes over it in this run.
    bool mayWrite(const QString &file) const;
    // What was noted since the last call, in the order it was noted.
    std::vector<SetAsideFile> take();

signals:
    // Something was noted; sent on the thread that noted it.
    void noted();

private:
    SetAsideFiles();

    mutable std::mutex m_mutex;
    std::vector<SetAsideFile> m_noted;
    std::set<QString> m_stuck; // files that could not be moved, already noted
};

} // namespace core

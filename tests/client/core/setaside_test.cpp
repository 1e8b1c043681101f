// Every file the client keeps and rewrites, damaged: it is moved aside under a name that says so
// and when, with its bytes, the client goes on with that list empty, the record names it, and
// after the client has written that list again the damaged bytes are still in the installation.
#include "client/core/catalog/listpages.h"
#include "client/core/configuration.h"
#include "client/core/downloads/tasklists.h"
#include "client/core/mypapers/collection.h"
#include "client/core/setaside.h"
#include "client/core/treelistfile.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using core::KeptFile;
namespace names = downloads::listfiles;

namespace {

QString fixture(const std::string &listName)
{
    return QString(PEMRA_LIST_FIXTURES) + "/full/" + QString::fromStdString(listName);
}

// A list file cut short, as a crash or a full disk leaves it: the tree-list reader rejects it.
std::string cutShort(const std::string &listName)
{
    const std::string whole = files::readFile(fixture(listName)).value();
    return whole.substr(0, whole.size() - 7);
}

struct App {
    QTemporaryDir dir;
    core::Installation installation = made();

    core::Installation made()
    {
        QDir(dir.path()).mkpath("data");
        QDir(dir.path()).mkpath("list");
        return core::Installation::portable(dir.path());
    }
    // The files of the installation beside the damaged one: the copy it was moved to.
    QStringList copiesOf(const QString &file) const
    {
        const QFileInfo info(file);
        return info.dir().entryList({info.fileName() + ".damaged-*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

// How the client reads a kept file, how many items it then holds, and how it writes it again.
struct Kept {
    const char *what;
    KeptFile kept;
    std::function<QString(const core::Installation &)> file;
    std::string damaged; // the bytes; empty: a folder stands where the file should be, it cannot be read
    std::function<std::size_t(const core::Installation &)> readThenWrite;
};

template <typename List>
std::size_t taskListsRead(const core::Installation &installation, List downloads::TaskLists::*list)
{
    downloads::TaskLists lists(installation.dataDir());
    lists.LoadTaskLists();
    const auto read = std::size_t((lists.*list).childCount());
    lists.addDownloading("new", "1 KB", "http://h/doc/", "01_new.doc", "/d/01_new.doc");
    lists.addDowned("done", "2 KB", "/d/done.doc", "2026-12-14 15:30:00");
    lists.RebuildAllTasks();
    lists.SaveTaskLists();
    lists.saveList(lists.tlDowned, names::DownedList);
    return read;
}

std::vector<Kept> keptFiles()
{
    using downloads::TaskLists;
    const auto listFile = [](const std::string &name) {
        return [name](const core::Installation &installation) { return installation.listFile(name); };
    };
    const auto taskList = [](auto TaskLists::*list) {
        return [list](const core::Installation &installation) { return taskListsRead(installation, list); };
    };
    const mypapers::Paper added {"01", "new", "1KB", "/d/new.doc", "0", "01_01_011_000_000_1_new.doc"};
    return {
        {"downloading list", KeptFile::DownloadingList, listFile(names::DownloadingList),
            cutShort(names::DownloadingList), taskList(&TaskLists::tlDownLoading)},
        {"downloaded list", KeptFile::DownedList, listFile(names::DownedList), cutShort(names::DownedList),
            taskList(&TaskLists::tlDowned)},
        {"all tasks", KeptFile::AllTasksList, listFile(names::DownAllList), cutShort(names::DownAllList),
            taskList(&TaskLists::tlDownAll)},
        {"recycle bin", KeptFile::RecycleBin, listFile(names::DelList), cutShort(names::DelList),
            taskList(&TaskLists::tlDel)},
        {"read list", KeptFile::ReadList, listFile(names::ReadList), cutShort(names::ReadList),
            taskList(&TaskLists::tlReaded)},
        {"my papers, no text", KeptFile::MyPapersList,
            [](const core::Installation &installation) { return installation.myPapersListFile(); },
            "01,a,1KB,/d/a.doc,1,01_01_011_000_000_1_a.doc,\r\n" + std::string(64, '\0'),
            [added](const core::Installation &installation) {
                const std::size_t read = mypapers::readPapers(installation).size();
                mypapers::Collection(installation).add(added);
                return read;
            }},
        {"my papers, unreadable", KeptFile::MyPapersList,
            [](const core::Installation &installation) { return installation.myPapersListFile(); }, "",
            [added](const core::Installation &installation) {
                const std::size_t read = mypapers::readPapers(installation).size();
                mypapers::Collection(installation).add(added);
                return read;
            }},
        {"my paper categories", KeptFile::MyPaperCategories,
            [](const core::Installation &installation) { return installation.myPaperCategoriesFile(); },
            cutShort(names::DelList),
            [](const core::Installation &installation) {
                return mypapers::Collection(installation).categories().size();
            }},
        {"list cache", KeptFile::ListCache,
            [](const core::Installation &installation) { return installation.listCacheFile("01/011/"); }, "",
            [](const core::Installation &installation) {
                const auto page = catalog::readCache(installation.listCacheFile("01/011/"));
                files::writeFileAtomically(installation.listCacheFile("01/011/"), "<html></html>");
                return std::size_t(page.has_value());
            }},
        {"settings", KeptFile::Configuration,
            [](const core::Installation &installation) { return installation.configFile(); }, "",
            [](const core::Installation &installation) {
                core::Configuration config(installation);
                config.load();
                const bool defaults = config->FristRun && config->ServerIP.empty();
                config.save();
                return std::size_t(!defaults);
            }},
    };
}

TEST(SetAside, ADamagedFileIsKeptAsideAndItsListGoesOnEmpty)
{
    core::SetAsideFiles::instance().take();
    for (const Kept &kept : keptFiles()) {
        SCOPED_TRACE(kept.what);
        App app;
        const QString file = kept.file(app.installation);
        if (kept.damaged.empty())
            ASSERT_TRUE(QDir().mkpath(file));
        else
            files::writeFileAtomically(file, kept.damaged);

        EXPECT_EQ(kept.readThenWrite(app.installation), 0u) << "the list goes on empty";

        const QStringList copies = app.copiesOf(file);
        ASSERT_EQ(copies.size(), 1);
        const QString copy = QFileInfo(file).dir().filePath(copies.front());
        EXPECT_TRUE(QRegularExpression(R"(\.damaged-\d{8}-\d{6}$)").match(copy).hasMatch()) << copy.toStdString();
        if (!kept.damaged.empty())
            EXPECT_EQ(files::readFile(copy), kept.damaged) << "the damaged bytes stay, after the list was written";
        else
            EXPECT_TRUE(QFileInfo(copy).isDir());

        const std::vector<core::SetAsideFile> noted = core::SetAsideFiles::instance().take();
        ASSERT_EQ(noted.size(), 1u);
        EXPECT_EQ(noted.front().kept, kept.kept);
        EXPECT_EQ(noted.front().file, file);
        EXPECT_EQ(noted.front().copy, copy);
    }
}

// A missing file is an empty list, and a list that reads is read: neither is set aside.
TEST(SetAside, MissingAndWholeFilesStayWhereTheyAre)
{
    core::SetAsideFiles::instance().take();
    App app;
    for (const std::string *name : {&names::DownloadingList, &names::DownedList, &names::ReadList})
        ASSERT_TRUE(QFile::copy(fixture(*name), app.installation.listFile(*name)));
    downloads::TaskLists lists(app.installation.dataDir());
    lists.LoadTaskLists();
    EXPECT_EQ(lists.tlDownLoading.childCount(), 6);
    EXPECT_TRUE(mypapers::readPapers(app.installation).empty());
    EXPECT_FALSE(catalog::readCache(app.installation.listCacheFile("01/011/")).has_value());
    core::Configuration(app.installation).load();
    EXPECT_TRUE(core::SetAsideFiles::instance().take().empty());
    EXPECT_TRUE(QDir(app.installation.dataDir()).entryList({"*.damaged-*"}).isEmpty());
}

// A name so long that the name of its copy is too long for the file system: the damaged file
// cannot be moved, so it is noted once, read as empty and never written over.
TEST(SetAside, AFileThatCannotBeMovedIsNeverWrittenOver)
{
    core::SetAsideFiles &record = core::SetAsideFiles::instance();
    record.take();
    App app;
    const QString file = app.installation.dataDir() + QString(240, 'x') + ".dat";
    const std::string damaged = cutShort(names::DownedList);
    files::writeFileAtomically(file, damaged);

    for (int read = 0; read < 2; ++read) {
        core::GridModel list(downloads::downed::kColumns);
        core::readKeptTreeListFile(list, file, KeptFile::DownedList);
        EXPECT_EQ(list.childCount(), 0);
    }
    const std::vector<core::SetAsideFile> noted = record.take();
    ASSERT_EQ(noted.size(), 1u) << "noted once";
    EXPECT_EQ(noted.front().file, file);
    EXPECT_TRUE(noted.front().copy.isEmpty());
    EXPECT_FALSE(record.mayWrite(file));
    EXPECT_TRUE(record.mayWrite(app.installation.listFile(names::DownedList)));
    EXPECT_EQ(files::readFile(file), damaged);
}

} // namespace

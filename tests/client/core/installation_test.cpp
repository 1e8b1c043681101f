#include "client/core/installation.h"

#include "common/gbk.h"

#include <QCoreApplication>

#include <functional>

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
    EXPECT_EQ(installation.programDirBytes(), gbk::fromPath(root)) << "the updater's files name the folder in GBK";
}

TEST(Installation, AListCacheFileIsNamedByItsCategoryPath)
{
    const Installation installation = Installation::portable("/app/");
    EXPECT_EQ(installation.listCacheFile(gbk::fromQString(QString::fromUtf8("gaokao/数学/"))),
        QString::fromUtf8("/app/list/gaokao_数学_.dat"));
}

TEST(Installation, TheRunningProgramsFolderIsThePortableOne)
{
    EXPECT_EQ(Installation::ofRunningProgram().programDir(), QCoreApplication::applicationDirPath() + "/");
}

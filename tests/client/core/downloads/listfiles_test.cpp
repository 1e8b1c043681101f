// The five list files as the client has always written them load and are written back byte for
// byte: the icons of every status, GBK names and "下载失败", a custom row height, ticks.
#include "client/core/downloads/tasklists.h"
#include "client/core/global.h"
#include "client/gui/pages/downloads/downicons.h"
#include "common/files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace downloads;
namespace names = core::listfiles;

namespace {

const std::string *const kListFiles[] = {
    &names::DownloadingList, &names::DownedList, &names::DownAllList, &names::DelList, &names::ReadList};

// Files written by the client before its tasks were objects, one set with rows and one of lists
// that never had any.
TEST(ListFiles, AreWrittenBackByteForByte)
{
    for (const char *set : {"full", "empty"}) {
        SCOPED_TRACE(set);
        const QString fixtures = QString(PEMRA_LIST_FIXTURES) + "/" + set + "/";
        QTemporaryDir app;
        const QString dataDir = app.path() + "/";
        for (const std::string *name : kListFiles)
            ASSERT_TRUE(QFile::copy(fixtures + QString::fromStdString(*name), dataDir + QString::fromStdString(*name)));

        TaskLists lists(dataDir, gui::makeListIcons());
        lists.LoadTaskLists();
        for (const std::string *name : kListFiles)
            QFile::remove(dataDir + QString::fromStdString(*name));
        lists.SaveTaskLists();
        lists.saveList(lists.tlDowned, names::DownedList);

        for (const std::string *name : kListFiles) {
            SCOPED_TRACE(*name);
            const auto written = files::readFile(dataDir + QString::fromStdString(*name));
            ASSERT_TRUE(written.has_value());
            EXPECT_TRUE(written == files::readFile(fixtures + QString::fromStdString(*name)));
        }
    }
}

} // namespace

// Settings as a person changes them: another download folder and a check box, applied, kept
// across a restart; the autostart entry follows its box.
#include "tests/journeys/journey.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

using namespace journey;

namespace {

// The settings dialog's page under a group of its navigation bar ("下载设置" › "常规").
void showSettingsPage(QDialog *settings, const QString &group)
{
    auto *navigation = settings->findChild<QTreeWidget *>("dxNavBar1");
    ASSERT_NE(navigation, nullptr);
    QTreeWidgetItem *groupItem = navigation->findItems(group, Qt::MatchExactly).value(0);
    ASSERT_NE(groupItem, nullptr) << "no group " << group.toStdString();
    groupItem->setExpanded(true);
    QTreeWidgetItem *page = groupItem->child(0);
    const QRect place = navigation->visualItemRect(page);
    QTest::mouseClick(navigation->viewport(), Qt::LeftButton, {}, place.center());
}

QString autostartEntry()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u8("/autostart/佩姆(Pemra).desktop");
}

} // namespace

class Settings : public Journey { };

TEST_F(Settings, DownloadFolderAndACheckBoxAreKeptAndAutostartFollowsItsBox)
{
    QTemporaryDir folders;
    const QString downloads = folders.filePath(u8("我的 下载"));
    QDir().mkpath(downloads);
    QFile::remove(autostartEntry());

    DemoSite site;
    auto client = startClient();
    whenDialogOpens([&](QDialog *settings) {
        auto *autoRun = settings->findChild<QCheckBox *>("chkAutoRun");
        ASSERT_FALSE(autoRun->isChecked());
        QTest::mouseClick(autoRun, Qt::LeftButton, {}, QPoint(8, autoRun->height() / 2));
        showSettingsPage(settings, u8("下载设置"));
        whenDialogOpens([&](QDialog *chooser) { chooseInFileDialog(chooser, downloads); });
        clickButton(settings, u8("指定目录"));
        EXPECT_EQ(settings->findChild<QLineEdit *>("edtDownDir")->text().remove(QRegularExpression("/$")), downloads);
        keepPicture(settings, "settings");
        clickButton(settings, u8("应用"));
        clickButton(settings, u8("取消"));
    });
    client->chooseMainMenu(u8("设置"));
    EXPECT_TRUE(QFile::exists(autostartEntry())) << "ticking the box writes the autostart entry";

    client->exitThroughMenu();
    client = startClient();
    whenDialogOpens([&](QDialog *settings) {
        auto *autoRun = settings->findChild<QCheckBox *>("chkAutoRun");
        EXPECT_TRUE(autoRun->isChecked()) << "the box is kept";
        showSettingsPage(settings, u8("下载设置"));
        EXPECT_EQ(settings->findChild<QLineEdit *>("edtDownDir")->text().remove(QRegularExpression("/$")), downloads)
            << "the folder is kept";
        QTest::mouseClick(autoRun, Qt::LeftButton, {}, QPoint(8, autoRun->height() / 2));
        clickButton(settings, u8("确定"));
    });
    client->chooseMainMenu(u8("设置"));
    EXPECT_FALSE(QFile::exists(autostartEntry())) << "unticking it removes the entry";
}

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

// The autostart entry the client writes under the user's config folder, so its presence follows
// the check box.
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
    // Removed first, so an entry found later can only have come from ticking the box.
    QFile::remove(autostartEntry());

    DemoSite site;
    auto client = startClient();
    answerDialog(
        "frmSetup", [&] { client->chooseMainMenu(u8("设置")); },
        [downloads](QDialog *settings) {
            auto *autoRun = settings->findChild<QCheckBox *>("chkAutoRun");
            ASSERT_NE(autoRun, nullptr);
            ASSERT_FALSE(autoRun->isChecked());
            // The click lands near the left edge at half height, where a person would click the
            // box.
            QTest::mouseClick(autoRun, Qt::LeftButton, {}, QPoint(8, autoRun->height() / 2));
            ASSERT_NO_FATAL_FAILURE(showSettingsPage(settings, u8("下载设置")));
            ASSERT_NO_FATAL_FAILURE(answerDialog(
                "dlgChooseDownDir", [settings] { clickButton(settings, u8("指定目录")); },
                [downloads](QDialog *chooser) { chooseInFileDialog(chooser, downloads); }));
            // A trailing slash is stripped before comparing, since the field may show the folder
            // ending in '/'.
            EXPECT_EQ(
                settings->findChild<QLineEdit *>("edtDownDir")->text().remove(QRegularExpression("/$")), downloads);
            keepPicture(settings, "settings");
            // Apply alone must store the settings. Cancel then closes the dialog, and the later
            // checks show it does not undo what was applied.
            ASSERT_NO_FATAL_FAILURE(clickButton(settings, u8("应用")));
            ASSERT_NO_FATAL_FAILURE(clickButton(settings, u8("取消")));
        });
    EXPECT_TRUE(QFile::exists(autostartEntry())) << "ticking the box writes the autostart entry";

    // Leaving through the menu and starting a new client shows that both settings come from what
    // was stored, not from the running window.
    ASSERT_NO_FATAL_FAILURE(client->exitThroughMenu());
    client = startClient();
    answerDialog(
        "frmSetup", [&] { client->chooseMainMenu(u8("设置")); },
        [downloads](QDialog *settings) {
            auto *autoRun = settings->findChild<QCheckBox *>("chkAutoRun");
            ASSERT_NE(autoRun, nullptr);
            EXPECT_TRUE(autoRun->isChecked()) << "the box is kept";
            ASSERT_NO_FATAL_FAILURE(showSettingsPage(settings, u8("下载设置")));
            EXPECT_EQ(
                settings->findChild<QLineEdit *>("edtDownDir")->text().remove(QRegularExpression("/$")), downloads)
                << "the folder is kept";
            // Unticked and confirmed with 确定, which must delete the entry that ticking wrote.
            QTest::mouseClick(autoRun, Qt::LeftButton, {}, QPoint(8, autoRun->height() / 2));
            ASSERT_NO_FATAL_FAILURE(clickButton(settings, u8("确定")));
        });
    EXPECT_FALSE(QFile::exists(autostartEntry())) << "unticking it removes the entry";
}

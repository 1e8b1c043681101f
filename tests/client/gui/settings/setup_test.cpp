/*
 * Exercises the settings dialog TuFrmSetup against a throwaway portable installation whose
 * Config.ini lives in one temporary folder, with XDG_CONFIG_HOME pointed at a second one so
 * autostart entries land where the test can see them. Each test shows a dialog over the fixture's
 * Configuration and drives its widgets. Results are checked through the widgets and by reading
 * Config.ini directly with ProfileFile. The tests cover reloading on show, couplings between
 * controls, and what Apply, OK and Cancel persist.
 */
#include "client/core/configuration.h"
#include "client/gui/settings/frmsetup.h"
#include "client/platform/desktop.h"
#include "common/files.h"
#include "common/gbk.h"
#include "common/profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using gui::TuFrmSetup;

namespace {

// An installation with its configuration, and a home whose autostart folder the test owns.
class SetupTest : public ::testing::Test {
protected:
    // The environment is set before load and save, so any path derived from the config home during
    // them already points at the temporary home.
    SetupTest()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path()));
        // Loading and then saving leaves a Config.ini on disk, so file() reads and the reload on
        // each show always find a file.
        config.load();
        config.save();
    }
    // Unsets rather than restores, so a value set before the test is not brought back.
    ~SetupTest() override { qunsetenv("XDG_CONFIG_HOME"); }

    // Trailing slash included, so callers append "doc/" or "swf/" to get the default folders the
    // dialog falls back to.
    std::string appDir() const { return gbk::fromPath(m_dir.path()) + "/"; }
    core::Installation installation() const { return core::Installation::portable(m_dir.path()); }
    profile::ProfileFile file() const { return profile::ProfileFile(m_dir.filePath("Config.ini")); }
    QString autostartEntry() const
    {
        return m_home.path() + "/autostart/" + gbk::toPath(platform::autoRunName()) + ".desktop";
    }
    // Showing is what makes the dialog reload the configuration from the file, so every dialog a
    // test inspects has already read Config.ini.
    std::unique_ptr<TuFrmSetup> shownDialog()
    {
        auto dialog = std::make_unique<TuFrmSetup>(installation(), config, "http://127.0.0.1/");
        dialog->show();
        return dialog;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_home;
    // Declared after m_dir on purpose: members initialise in declaration order and installation()
    // needs m_dir's path, so moving this above m_dir would build on an empty folder.
    core::Configuration config {installation()};
};

void click(QPushButton *button)
{
    button->click();
}

} // namespace

TEST_F(SetupTest, ShowingReloadsTheFileAndTheNavigationBarChoosesThePage)
{
    // Only the in-memory value changes, so showing the dialog must bring back the file's false.
    config->AutoMin = true; // never saved
    auto dialog = shownDialog();
    EXPECT_EQ(dialog->size(), QSize(528, 306));
    EXPECT_FALSE(config->AutoMin) << "the file's value replaced the unsaved one";
    EXPECT_FALSE(dialog->chkAutoMin()->isChecked());
    EXPECT_EQ(dialog->shownPage(), TuFrmSetup::Common);
    EXPECT_FALSE(dialog->btnApp()->isEnabled()) << "loading is no change";

    QTreeWidget *bar = dialog->navBar();
    ASSERT_EQ(bar->topLevelItemCount(), 4);
    EXPECT_TRUE(bar->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(bar->topLevelItem(2)->isExpanded());
    EXPECT_EQ(bar->topLevelItem(3)->childCount(), 0);
    const std::pair<QTreeWidgetItem *, TuFrmSetup::Page> items[] = {
        {bar->topLevelItem(0)->child(1), TuFrmSetup::UpdateSet},
        {bar->topLevelItem(1)->child(0), TuFrmSetup::DownSet},
        {bar->topLevelItem(2)->child(0), TuFrmSetup::ReadSet},
        {bar->topLevelItem(0)->child(0), TuFrmSetup::Common},
    };
    // The last entry goes back to Common, so the loop also proves clicks move away from a page and
    // not only onto one.
    for (const auto &[item, page] : items) {
        emit bar->itemClicked(item, 0);
        EXPECT_EQ(dialog->shownPage(), page) << item->text(0).toStdString();
    }
}

TEST_F(SetupTest, RestoringAMinimisedDialogKeepsItsEditsAndPageWhileOpeningAgainReloads)
{
    auto dialog = shownDialog();
    dialog->chkAutoMin()->click();
    dialog->ShowPage(TuFrmSetup::UpdateSet);
    dialog->showMinimized();
    dialog->showNormal();
    QShowEvent restored; // what the window system sends when the dialog comes back from the taskbar
    QApplication::sendEvent(dialog.get(), &restored);
    EXPECT_TRUE(dialog->chkAutoMin()->isChecked());
    EXPECT_TRUE(dialog->btnApp()->isEnabled());
    EXPECT_EQ(dialog->shownPage(), TuFrmSetup::UpdateSet);

    // Hiding then showing counts as opening anew, unlike the restore above: edits are dropped and
    // the page returns to Common.
    dialog->hide();
    dialog->show();
    EXPECT_FALSE(dialog->chkAutoMin()->isChecked()) << "opened again: what the file holds";
    EXPECT_EQ(dialog->shownPage(), TuFrmSetup::Common);
}

TEST_F(SetupTest, TheUpdateRadioButtonsShowAtMostOneChoice)
{
    const struct {
        bool autoUpdate, atoUpdate;
        bool autoShown, atoShown;
    } cases[] = {
        {true, true, false, true}, // the later of the group wins, as the dialog then saves it
        {true, false, true, false}, {false, true, false, true},
        {false, false, false, false}, // neither: nothing is made up
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "AutoUpdate " << c.autoUpdate << ", AtoUpdate " << c.atoUpdate);
        // Written before each new dialog, whose show reads these keys back from the file.
        file().writeBool("Setup", "AutoUpdate", c.autoUpdate);
        file().writeBool("Setup", "AtoUpdate", c.atoUpdate);
        auto dialog = shownDialog();
        EXPECT_EQ(dialog->rbAutoUpdate()->isChecked(), c.autoShown);
        EXPECT_EQ(dialog->rbAtoUpdate()->isChecked(), c.atoShown);
    }
}

TEST_F(SetupTest, CouplingsOfTheFolderAndFullScreenBoxes)
{
    auto dialog = shownDialog();
    dialog->ShowPage(TuFrmSetup::DownSet);
    // A chosen folder gets a trailing slash, unchecks the default-folder box and counts as a
    // change for Apply.
    dialog->downDirChosen("/elsewhere");
    EXPECT_EQ(dialog->edtDownDir()->text(), "/elsewhere/");
    EXPECT_FALSE(dialog->chkPemraDownDir()->isChecked());
    EXPECT_TRUE(dialog->btnApp()->isEnabled());
    // Checking the box again resets the field to the installation's doc folder, discarding the
    // chosen one.
    dialog->chkPemraDownDir()->click();
    EXPECT_EQ(dialog->edtDownDir()->text(), gbk::toPath(appDir() + "doc/"));

    dialog->ShowPage(TuFrmSetup::ReadSet);
    dialog->readDirChosen("/reading");
    EXPECT_FALSE(dialog->chkReadSaveDir()->isChecked());
    dialog->chkReadSaveDir()->click();
    EXPECT_EQ(dialog->edtReadDir()->text(), gbk::toPath(appDir() + "swf/"));

    // Checking either full-screen box checks the other, while clearing one leaves the other alone;
    // the clicks below trace each direction from these starting states.
    ASSERT_TRUE(dialog->chkShowMaxTips()->isChecked());
    ASSERT_FALSE(dialog->chkShowMax()->isChecked());
    dialog->chkShowMaxTips()->click(); // cleared: the other stays
    EXPECT_FALSE(dialog->chkShowMax()->isChecked());
    dialog->chkShowMaxTips()->click(); // checked: the other follows
    EXPECT_TRUE(dialog->chkShowMax()->isChecked());
    dialog->chkShowMax()->click();
    EXPECT_TRUE(dialog->chkShowMaxTips()->isChecked());
    dialog->chkShowMaxTips()->click();
    dialog->chkShowMax()->click();
    EXPECT_TRUE(dialog->chkShowMaxTips()->isChecked());
}

TEST_F(SetupTest, TypingTheReadingFolderDoesNotEnableApplyButConfirmSavesIt)
{
    auto dialog = shownDialog();
    dialog->ShowPage(TuFrmSetup::ReadSet);
    // Typing counts as no change for Apply, yet the field's text is still what OK saves.
    QTest::keyClicks(dialog->edtReadDir(), "x");
    EXPECT_FALSE(dialog->btnApp()->isEnabled());
    click(dialog->findChild<QPushButton *>("btnOK"));
    EXPECT_FALSE(dialog->isVisible());
    // File and configuration must agree, showing OK both updated memory and wrote the file.
    EXPECT_EQ(file().readString("Setup", "ReadDirPath", ""), config->ReadDirPath);
    EXPECT_EQ(config->ReadDirPath.back(), 'x');
}

TEST_F(SetupTest, ApplyThenCancelKeepsWhatApplySaved)
{
    auto dialog = shownDialog();
    dialog->chkAutoMin()->click();
    EXPECT_TRUE(dialog->btnApp()->isEnabled());
    click(dialog->btnApp());
    EXPECT_FALSE(dialog->btnApp()->isEnabled());
    dialog->chkIsClose()->click();
    // The object name is used as the form spells it.
    click(dialog->findChild<QPushButton *>("btnCacel"));
    EXPECT_TRUE(file().readBool("Setup", "AutoMin", false));
    // The click on chkIsClose after Apply was never saved, so the file still holds the value Apply
    // wrote.
    EXPECT_TRUE(file().readBool("Setup", "IsClose", false)) << "the change after 应用 was discarded";
    // A second dialog reloads from the file on show, so its boxes show what was persisted, not the
    // discarded click.
    auto again = shownDialog();
    EXPECT_TRUE(again->chkAutoMin()->isChecked());
    EXPECT_TRUE(again->chkIsClose()->isChecked());
}

TEST_F(SetupTest, AutostartEntryIsWrittenOnceAndRemoved)
{
    auto dialog = shownDialog();
    dialog->chkAutoRun()->click();
    click(dialog->btnApp());
    ASSERT_TRUE(QFile::exists(autostartEntry()));
    // Overwritten so the next Apply can be seen to leave the existing entry untouched.
    files::writeFileAtomically(autostartEntry(), "edited by the user");
    // Toggling an unrelated box re-enables Apply while AutoRun stays checked.
    dialog->chkOpenCloseWnd()->click();
    click(dialog->btnApp());
    EXPECT_EQ(files::readFile(autostartEntry()), "edited by the user") << "an existing entry is left as it is";
    dialog->chkAutoRun()->click();
    click(dialog->btnApp());
    EXPECT_FALSE(QFile::exists(autostartEntry()));
    EXPECT_FALSE(file().readBool("Setup", "AutoRun", true));
}

TEST_F(SetupTest, EverySettingSurvivesASecondDialogAndAFreshConfiguration)
{
    auto dialog = shownDialog();
    // Every checkbox is flipped, so each setting moves away from whatever the file held.
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
        box->setChecked(!box->isChecked());
    dialog->rbAtoUpdate()->click();
    dialog->edtDownDir()->setText(QString::fromUtf8("/下载 目录/"));
    dialog->edtReadDir()->setText(QString::fromUtf8("/阅读 目录/"));
    // Records every checkable button, radio buttons included, by object name for comparison with
    // the second dialog.
    const QMap<QString, bool> checked = [&] {
        QMap<QString, bool> states;
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->isCheckable())
                states[button->objectName()] = button->isChecked();
        return states;
    }();
    click(dialog->findChild<QPushButton *>("btnOK"));

    // A fresh Configuration over the same installation has only the file to go on, so matching
    // states prove OK persisted them.
    core::Configuration fresh(installation());
    auto again = std::make_unique<TuFrmSetup>(installation(), fresh, "http://127.0.0.1/");
    again->show();
    for (QAbstractButton *button : again->findChildren<QAbstractButton *>()) {
        if (!button->isCheckable())
            continue;
        EXPECT_EQ(button->isChecked(), checked.value(button->objectName())) << button->objectName().toStdString();
    }
    EXPECT_TRUE(again->rbAtoUpdate()->isChecked());
    EXPECT_FALSE(again->rbAutoUpdate()->isChecked());
    EXPECT_EQ(again->edtDownDir()->text(), QString::fromUtf8("/下载 目录/"));
    // The path is held in GBK form, so the expected text goes through gbk::literal rather than
    // being compared as UTF-8.
    EXPECT_EQ(fresh->ReadDirPath, gbk::literal("/阅读 目录/"));
}

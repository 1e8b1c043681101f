/*
 * Drives the dialog that adds document files to my papers against a test installation. Each test
 * picks files, a paper kind and a category, presses the add button and reads the message it shows.
 * It then checks the line written to the list, the names and categories the shown page lists, and
 * whether the dialog stayed open. pressAdd returns a failed check's message, or an empty string
 * when the add went through.
 */
#include "client/gui/pages/mypapers/frmaddtomyshiti.h"
#include "client/gui/pages/mypapers/frmmyshiti.h"
#include "common/gbk.h"
#include "tests/client/gui/pages/mypapers/mypapersfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace mypapers;
using namespace gui;

namespace {

using Codes = std::vector<std::string>;

// Presses "添加" and answers the message box it may show; the message, empty when none came.
QString pressAdd(gui::TuFrmAddToMyShiTi &dialog)
{
    QString shown;
    // The timer is set before the click because the click may block in a modal message box. The
    // box's own event loop then runs this timer, which reads the text and accepts the box.
    QTimer::singleShot(0, [&shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    dialog.findChild<QPushButton *>("btnAdd")->click();
    // Processing events here lets the timer fire even when no box opened, so it never runs after
    // shown, which it captures by reference, has gone out of scope.
    QApplication::processEvents();
    return shown;
}

} // namespace

TEST(AddToMyShiTi, EmptyFormAsksForAFileFirstAndAGroupIsRefused)
{
    MyPapersInstallation app;
    auto page = app.shownPage();
    gui::TuFrmAddToMyShiTi dialog(app.collection());
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(497, 347));
    EXPECT_EQ(dialog.cbbShiTiClass()->currentText(), QString::fromUtf8("真题"));
    // With no kind chosen and no file yet, the file check answers first.
    dialog.cbbShiTiClass()->setCurrentIndex(-1);
    EXPECT_EQ(pressAdd(dialog), QString::fromUtf8("请浏览试题文件！"));

    dialog.filesChosen({gbk::toPath(app.document("卷.doc"))});
    // A file and the group category 01_011_ are now given, but the kind is still unset, so the
    // kind check answers next. Setting the kind leaves only the group to refuse.
    FocusCategory(dialog.tlAddClass(), *dialog.categories(), "01_011_");
    EXPECT_EQ(pressAdd(dialog), QString::fromUtf8("请选择试题类型！"));
    dialog.cbbShiTiClass()->setCurrentIndex(0);
    EXPECT_EQ(pressAdd(dialog), QString::fromUtf8("你选择的分类是大类，请选择相应的详细分类"));
    // No failed check wrote anything, so the list reads as missing.
    EXPECT_EQ(app.list(), "(missing)");
    EXPECT_TRUE(dialog.isVisible()) << "a failed check leaves the dialog open";
}

TEST(AddToMyShiTi, SingleFileKeepsItsProposedNameAndKeysWithThreeCodes)
{
    MyPapersInstallation app;
    auto page = app.shownPage();
    gui::TuFrmAddToMyShiTi dialog(app.collection());
    dialog.show();
    const std::string doc = app.document("高考 数学.doc", 356);
    dialog.filesChosen({gbk::toPath(doc)});
    // Choosing one file fills the size box from the document, 356, and proposes the whole file
    // name with its extension.
    EXPECT_EQ(dialog.edtSize()->text(), "356");
    EXPECT_EQ(dialog.edtShiTiName()->text(), QString::fromUtf8("高考 数学.doc"));
    FocusCategory(dialog.tlAddClass(), *dialog.categories(), "01_011_022_");
    EXPECT_EQ(pressAdd(dialog), QString());

    // The line holds the kind code, the name, the size in KB, the path, 1 and the key. The key is
    // kind 01, the category codes 01_011_022, 000, the size 356 and the name. Because the proposed
    // name keeps ".doc", the key ends in ".doc.doc".
    EXPECT_EQ(app.list(),
        "01," + gbk::literal("高考 数学.doc") + ",356KB," + doc + ",1,"
            + gbk::literal("01_01_011_022_000_356_高考 数学.doc.doc") + ",\r\n");
    EXPECT_EQ(NamesOf(*page->papers()), (Codes {gbk::literal("高考 数学.doc")}));
    // The page lists the category together with both its ancestors.
    EXPECT_EQ(CodesOf(*page->categories()), (Codes {"01_", "01_011_", "01_011_022_"}));
    EXPECT_FALSE(dialog.isVisible());
}

TEST(AddToMyShiTi, BatchAddsEveryFileOfEveryChoiceNamedUpToTheFirstDot)
{
    MyPapersInstallation app;
    auto page = app.shownPage();
    gui::TuFrmAddToMyShiTi dialog(app.collection());
    dialog.show();
    const std::string single = app.document("单个.doc", 2);
    const std::string spaced = app.document("a b.v2.doc", 3);
    const std::string chinese = app.document("模拟 试卷.doc", 1);
    const std::string third = app.document("c.doc", 0);
    dialog.filesChosen({gbk::toPath(single)});
    // Batch mode disables the name box, and each file is then named by its file name up to the
    // first dot, so "a b.v2.doc" becomes "a b".
    dialog.chkBatch()->click();
    EXPECT_FALSE(dialog.edtShiTiName()->isEnabled());
    // Each choice adds to the files already chosen.
    dialog.filesChosen({gbk::toPath(spaced), gbk::toPath(chinese)});
    dialog.filesChosen({gbk::toPath(third)});
    // Reset empties the path box, but the earlier choices still reach the list. The add writes
    // five lines, with c twice, because it was chosen both before and after the reset.
    dialog.findChild<QPushButton *>("btnReset")->click();
    EXPECT_EQ(pressAdd(dialog), QString::fromUtf8("请浏览试题文件！")) << "reset emptied the path box";
    dialog.filesChosen({gbk::toPath(third)});
    // Index 1 is the kind whose code is 02.
    dialog.cbbShiTiClass()->setCurrentIndex(1);
    FocusCategory(dialog.tlAddClass(), *dialog.categories(), "01_011_023_");
    EXPECT_EQ(pressAdd(dialog), QString());

    const auto expected = [](const std::string &name, const char *size, const std::string &path) {
        return "02," + name + "," + size + "KB," + path + ",1,02_01_011_023_000_" + size + "_" + name + ".doc,\r\n";
    };
    EXPECT_EQ(app.list(),
        expected(gbk::literal("单个"), "2", single) + expected("a b", "3", spaced)
            + expected(gbk::literal("模拟 试卷"), "1", chinese) + expected("c", "0", third)
            + expected("c", "0", third));
    EXPECT_EQ(NamesOf(*page->papers()), (Codes {gbk::literal("单个"), "a b", gbk::literal("模拟 试卷"), "c"}))
        << "a name already shown is not shown again";
    EXPECT_EQ(CodesOf(*page->categories()), (Codes {"01_", "01_011_", "01_011_023_"}));
}

// The kind box carries each kind's code with its caption: the code, not the caption, reaches the
// line and the key.
TEST(AddToMyShiTi, EachKindIsFiledUnderItsCode)
{
    MyPapersInstallation app;
    const std::string doc = app.document("卷.doc", 1);
    // Each caption, and the code that its line and key must carry.
    const std::pair<const char *, std::string> kinds[] = {
        {"真题", "01"}, {"模拟题", "02"}, {"真题答案", "14"}, {"模拟题答案", "15"}};
    std::string expected;
    for (const auto &[caption, code] : kinds) {
        gui::TuFrmAddToMyShiTi dialog(app.collection());
        dialog.show();
        dialog.filesChosen({gbk::toPath(doc)});
        dialog.edtShiTiName()->setText("a");
        dialog.cbbShiTiClass()->setCurrentText(QString::fromUtf8(caption));
        EXPECT_EQ(dialog.cbbShiTiClass()->currentText(), QString::fromUtf8(caption));
        FocusCategory(dialog.tlAddClass(), *dialog.categories(), "01_012_");
        EXPECT_EQ(pressAdd(dialog), QString()) << caption;
        // The code leads both the line and the key; for example, 模拟题 gives a line starting
        // "02,a,1KB," and the key 02_01_012_000_1_a.doc.
        expected += code + ",a,1KB," + doc + ",1," + code + "_01_012_000_1_a.doc,\r\n";
    }
    EXPECT_EQ(app.list(), expected);
}

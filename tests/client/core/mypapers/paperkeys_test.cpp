/*
 * Tests the helpers that build a paper's key from its kind, category codes, size and name, that
 * recover the category from a key, that validate the add form, and that read a file's size and
 * names. Each case table feeds one function and checks its result, including inputs outside the
 * usual shape.
 */
#include "client/core/mypapers/paperkeys.h"
#include "common/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mypapers;

TEST(PaperKeys, KeysForCategoryStringsOfThreeAndFourCodes)
{
    struct Case {
        const char *kind, *codes, *size, *name, *key, *filedUnder;
    } cases[] = {
        {"01", "01_011_022_", "356", "高考数学", "01_01_011_022_000_356_高考数学.doc", "01_011_022_"},
        {"02", "01_011_022_033_", "7", "a b", "02_01_011_022_033_7_a b.doc", "01_011_022_033_"},
        {"14", "01_011_", "12", "x.doc", "14_01_011_000_12_x.doc.doc", "01_011_12_"},
        {"15", "00_011_022_", "1", "y", "15_00_011_022_000_1_y.doc", "011_022_"},
        {"", "01_011_022_", "1", "z", "_01_011_022_000_1_z.doc", "01_011_022_"},
    };
    // With three codes, 000 fills a fourth place and .doc is always appended, even after x.doc.
    // With the two codes of case 14, CategoryCodesOf reads 01_011_12_ back from the key, and for
    // case 15 it leaves out the leading 00.
    for (const Case &c : cases) {
        const QString key = paperKey(c.kind, c.codes, c.size, QString::fromUtf8(c.name));
        EXPECT_EQ(key, QString::fromUtf8(c.key)) << c.key;
        EXPECT_EQ(CategoryCodesOf(key), QString::fromUtf8(c.filedUnder)) << c.key;
    }
}

// A form fails on the first check it breaks, so each case fills every field checked before the one
// it tests; an empty message means the form passes.
TEST(PaperKeys, AddFormChecksInOrder)
{
    const QString kind = "01";
    struct Case {
        AddForm form;
        const char *message;
    } cases[] = {
        {{"", "", "", false, false, false}, "请浏览试题文件！"},
        {{"/p/a.doc", "", kind, false, true, false}, "试题名称不能为空！"},
        {{"/p/a.doc", "", "", true, true, false}, "请选择试题类型！"},
        {{"/p/a.doc", "a", kind, false, false, false}, "请选择相应的分类"},
        {{"/p/a.doc", "a", kind, false, true, true}, "你选择的分类是大类，请选择相应的详细分类"},
        {{"/p/a.doc", "", kind, true, true, false}, ""},
        {{"/p/a.doc", "a", kind, false, true, false}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkAddForm(c.form), QString::fromUtf8(c.message)) << c.message;
}

TEST(PaperKeys, SizesAndNamesOfFiles)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const QString path = folder + QStringLiteral("数学 试卷.v2.doc");
    // 356 KB plus 1023 bytes: FileSizeKB rounds down to 356.
    files::writeFileAtomically(path, std::string(356 * 1024 + 1023, 'x'));
    EXPECT_EQ(FileSizeKB(path), 356u);
    // batchName cuts at the first dot, so .v2.doc goes, while fileNameOf keeps the whole last path
    // component.
    EXPECT_EQ(batchName(path), QStringLiteral("数学 试卷"));
    EXPECT_EQ(fileNameOf(path), QStringLiteral("数学 试卷.v2.doc"));
    // A missing file throws files::FileError rather than giving zero.
    EXPECT_THROW(FileSizeKB(folder + "missing.doc"), files::FileError);

    core::PaperRef paper;
    paper.name = QStringLiteral("数学");
    paper.sizeKB = 12;
    paper.localPath = folder + "01_01_011_022_000_12_n.doc";
    // The key is the file name of localPath, the size is spelled with a space as "12 KB", and the
    // flag is "0".
    EXPECT_EQ(downedPaper(paper),
        (Paper {"01", QStringLiteral("数学"), "12 KB", folder + "01_01_011_022_000_12_n.doc", "0",
            "01_01_011_022_000_12_n.doc"}));
}

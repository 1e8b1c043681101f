#include "client/core/mypapers/paperkeys.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mypapers;

TEST(PaperKeys, KeysForCategoryStringsOfThreeAndFourCodes)
{
    struct Case {
        const char *kind, *codes, *size, *name, *key, *filedUnder;
    } cases[] = {
        {"真题", "01_011_022_", "356", "高考数学", "01_01_011_022_000_356_高考数学.doc", "01_011_022_"},
        {"模拟题", "01_011_022_033_", "7", "a b", "02_01_011_022_033_7_a b.doc", "01_011_022_033_"},
        {"真题答案", "01_011_", "12", "x.doc", "14_01_011_000_12_x.doc.doc", "01_011_12_"},
        {"模拟题答案", "00_011_022_", "1", "y", "15_00_011_022_000_1_y.doc", "011_022_"},
        {"其他", "01_011_022_", "1", "z", "_01_011_022_000_1_z.doc", "01_011_022_"},
    };
    for (const Case &c : cases) {
        const std::string key = paperKey(kindCode(gbk::literal(c.kind)), c.codes, c.size, gbk::literal(c.name));
        EXPECT_EQ(key, gbk::literal(c.key)) << c.key;
        EXPECT_EQ(CategoryCodesOf(key), c.filedUnder) << c.key;
    }
}

TEST(PaperKeys, AddFormChecksInOrder)
{
    const std::string kind = gbk::literal("真题");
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
    const std::string folder = gbk::fromPath(dir.path()) + "/";
    const std::string path = folder + gbk::literal("数学 试卷.v2.doc");
    files::writeFileAtomically(gbk::toPath(path), std::string(356 * 1024 + 1023, 'x'));
    EXPECT_EQ(FileSizeKB(path), 356u);
    EXPECT_EQ(batchName(path), gbk::literal("数学 试卷"));
    EXPECT_EQ(fileNameOf(path), gbk::literal("数学 试卷.v2.doc"));
    EXPECT_THROW(FileSizeKB(folder + "missing.doc"), files::FileError);

    core::PaperRef paper;
    paper.name = QStringLiteral("数学");
    paper.sizeKB = 12;
    paper.localPath = gbk::toPath(folder + "01_01_011_022_000_12_n.doc");
    EXPECT_EQ(downedPaper(paper),
        (MyShiTiLine {"01", gbk::literal("数学"), "12 KB", folder + "01_01_011_022_000_12_n.doc", "0",
            "01_01_011_022_000_12_n.doc"}));
}

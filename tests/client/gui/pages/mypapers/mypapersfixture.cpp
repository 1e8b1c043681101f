#include "tests/client/gui/pages/mypapers/mypapersfixture.h"

#include "client/core/mypapers/myshitilist.h"
#include "client/core/treelistfile.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QDir>
#include <QTreeView>

#include <gtest/gtest.h>

MyPapersInstallation::MyPapersInstallation()
{
    QDir(m_dir.path()).mkpath("data");
    QDir(m_dir.path()).mkpath("papers");
    core::GridModel tree(mypapers::kCategoryColumns);
    const core::RowHandle high = tree.appendRow({gbk::literal("高中"), "01_"});
    const core::RowHandle maths = tree.appendRow({gbk::literal("数学"), "01_011_"}, high);
    tree.appendRow({gbk::literal("代数"), "01_011_022_"}, maths);
    tree.appendRow({gbk::literal("几何"), "01_011_023_"}, maths);
    tree.appendRow({gbk::literal("语文"), "01_012_"}, high);
    const core::RowHandle middle = tree.appendRow({gbk::literal("初中"), "02_"});
    tree.appendRow({gbk::literal("数学"), "02_011_"}, middle);
    core::WriteTreeListFile(tree, m_dir.filePath("data/AddClass.dat"));
}

core::Installation MyPapersInstallation::installation() const
{
    return core::Installation::portable(m_dir.path());
}

std::string MyPapersInstallation::appDir() const
{
    return gbk::fromPath(m_dir.path()) + "/";
}

std::string MyPapersInstallation::document(const char *utf8Name, int kilobytes) const
{
    const std::string path = appDir() + "papers/" + gbk::literal(utf8Name);
    files::writeFileAtomically(gbk::toPath(path), std::string(std::size_t(kilobytes) * 1024, 'd'));
    return path;
}

void MyPapersInstallation::putList(const std::string &bytes) const
{
    files::writeFileAtomically(mypapers::listFilePath(installation()), bytes);
}

std::string MyPapersInstallation::list() const
{
    return files::readFile(mypapers::listFilePath(installation())).value_or("(missing)");
}

std::unique_ptr<gui::TuFrmMyShiTi> MyPapersInstallation::shownPage() const
{
    auto page = std::make_unique<gui::TuFrmMyShiTi>(installation());
    page->resize(800, 500);
    page->show();
    return page;
}

std::vector<std::string> CodesOf(const core::GridModel &grid, int column)
{
    std::vector<std::string> codes;
    for (const core::RowHandle &row : grid.flatRows())
        codes.push_back(grid.cell(row, column));
    return codes;
}

std::vector<std::string> NamesOf(const core::GridModel &papers)
{
    return CodesOf(papers, gui::TuFrmMyShiTi::kName);
}

void Focus(QTreeView *view, const core::GridModel &grid, int column, const std::string &value)
{
    for (const core::RowHandle &row : grid.flatRows()) {
        if (grid.cell(row, column) == value) {
            view->setCurrentIndex(grid.indexOf(row));
            return;
        }
    }
    ADD_FAILURE() << "no row holds " << value;
}

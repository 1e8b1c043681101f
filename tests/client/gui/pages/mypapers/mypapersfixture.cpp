/*
 * Builds a temporary portable installation for the my-papers page tests and offers helpers to
 * inspect and drive the page's models. writeCategories creates the data/ and papers/ folders and
 * writes a two-column category tree to data/AddClass.dat, and the collection is constructed over
 * that installation. The member helpers write documents and the list file through the same
 * installation and read the list back. The free functions walk a model's flatRows in order, either
 * to read each row's category codes or paper name or to make the first matching row current in a
 * view, recording a non-fatal failure when no row matches.
 */
#include "tests/client/gui/pages/mypapers/mypapersfixture.h"

#include "client/core/mypapers/myshitilist.h"
#include "client/core/treelistfile.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Each row holds a name and its codes, and a child's codes extend its parent's: 01_011_022_ sits
// under 01_011_, which sits under 01_.
core::Installation writeCategories(const QTemporaryDir &dir)
{
    // data/ must exist before WriteTreeListFile writes into it, and papers/ must exist before
    // document() writes there.
    QDir(dir.path()).mkpath("data");
    QDir(dir.path()).mkpath("papers");
    core::GridModel tree(2);
    const core::RowHandle high = tree.appendRow({gbk::literal("高中"), "01_"});
    const core::RowHandle maths = tree.appendRow({gbk::literal("数学"), "01_011_"}, high);
    tree.appendRow({gbk::literal("代数"), "01_011_022_"}, maths);
    tree.appendRow({gbk::literal("几何"), "01_011_023_"}, maths);
    tree.appendRow({gbk::literal("语文"), "01_012_"}, high);
    const core::RowHandle middle = tree.appendRow({gbk::literal("初中"), "02_"});
    tree.appendRow({gbk::literal("数学"), "02_011_"}, middle);
    core::WriteTreeListFile(tree, dir.filePath("data/AddClass.dat"));
    return core::Installation::portable(dir.path());
}

} // namespace

// m_dir is declared before m_collection, so the temporary folder exists and already holds
// AddClass.dat when the collection is built from it. Swapping the two members would build the
// collection over a folder that does not exist yet.
MyPapersInstallation::MyPapersInstallation()
    : m_collection(writeCategories(m_dir))
{
}

core::Installation MyPapersInstallation::installation() const
{
    return core::Installation::portable(m_dir.path());
}

std::string MyPapersInstallation::appDir() const
{
    // The path is GBK and ends in a slash, so callers can append relative names directly, as in
    // appDir() + "papers/gone.doc".
    return gbk::fromPath(m_dir.path()) + "/";
}

std::string MyPapersInstallation::document(const char *utf8Name, int kilobytes) const
{
    // The UTF-8 name is turned into GBK so the returned path matches the GBK paths the list file
    // stores. With kilobytes 7 the file holds 7 * 1024 = 7168 'd' bytes.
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
    // "(missing)" tells an absent list file apart from an empty one, which reads as "".
    return files::readFile(mypapers::listFilePath(installation())).value_or("(missing)");
}

std::unique_ptr<gui::TuFrmMyShiTi> MyPapersInstallation::shownPage()
{
    auto page = std::make_unique<gui::TuFrmMyShiTi>(m_collection);
    page->resize(800, 500);
    page->show();
    return page;
}

std::vector<std::string> CodesOf(const gui::CategoryTreeModel &tree)
{
    std::vector<std::string> codes;
    for (const core::RowHandle &row : tree.flatRows())
        codes.push_back(tree.categoryAt(row)->codes.toStdString());
    return codes;
}

std::vector<std::string> NamesOf(const gui::PaperListModel &papers)
{
    std::vector<std::string> names;
    for (const core::RowHandle &row : papers.flatRows())
        names.push_back(papers.cell(row, gui::PaperListModel::kName));
    return names;
}

void FocusCategory(QTreeView *view, const gui::CategoryTreeModel &tree, const std::string &codes)
{
    for (const core::RowHandle &row : tree.flatRows()) {
        // Codes must match exactly, so "01_" does not pick the row "01_011_". The first match
        // wins.
        if (tree.categoryAt(row)->codes.toStdString() == codes) {
            view->setCurrentIndex(tree.indexOf(row));
            return;
        }
    }
    // ADD_FAILURE records the failure and lets the test go on, with the view's current row left as
    // it was.
    ADD_FAILURE() << "no category of the codes " << codes;
}

void FocusPaper(QTreeView *view, const gui::PaperListModel &papers, const std::string &name)
{
    for (const core::RowHandle &row : papers.flatRows()) {
        // The comparison is done in GBK, so callers pass non-ASCII names through gbk::literal.
        if (gbk::fromQString(papers.paperAt(row)->name) == name) {
            view->setCurrentIndex(papers.indexOf(row));
            return;
        }
    }
    ADD_FAILURE() << "no paper named " << name;
}

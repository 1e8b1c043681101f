/*
 * Keeps the person's list of papers and the category tree they are filed under. Each change reads
 * the whole list with readList, edits the vector of ListLine in memory and gives it back to
 * writeList once, so lines that do not parse go back unchanged. Removal goes by key and takes the
 * last line of that key. Categories are read from their tree file into a GridModel and turned into
 * nested Category values. categoriesWithPapers then prunes them to the leaves whose codes
 * CategoryCodesOf gives for some paper's key.
 */
#include "client/core/mypapers/collection.h"

#include "client/core/gridmodel.h"
#include "client/core/mypapers/paperkeys.h"
#include "client/core/setaside.h"
#include "client/core/treelistfile.h"
#include "common/gbk.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <set>

namespace mypapers {

namespace {

// Columns of data/AddClass.dat.
enum CategoryColumn {
    kCategoryName = 0,
    kCategoryCodes = 1,
    // The column count the GridModel is built with in categories().
    kCategoryColumns = 2,
};

// Removes the last line of the key; false when no line has it.
bool removeLastOfKey(std::vector<ListLine> &lines, const QString &key)
{
    const auto found = std::find_if(
        lines.rbegin(), lines.rend(), [&key](const ListLine &line) { return line.paper && line.paper->key == key; });
    if (found == lines.rend())
        return false;
    // A reverse iterator's base points one past its element, so std::next(found).base() is the
    // element itself: rbegin() has base end(), and next(rbegin()) has base end() - 1, the last
    // line.
    lines.erase(std::next(found).base());
    return true;
}

// Walks the tree depth first, and categories() passes a default RowHandle for the top level. Names
// and codes are GBK-decoded from the cells.
std::vector<Category> categoriesUnder(const core::GridModel &tree, const core::RowHandle &parent)
{
    std::vector<Category> categories;
    for (const core::RowHandle &row : tree.children(parent))
        categories.push_back({gbk::toQString(tree.cell(row, kCategoryName)),
            gbk::toQString(tree.cell(row, kCategoryCodes)), categoriesUnder(tree, row)});
    return categories;
}

// Children are judged before their parents, so a group whose leaves all went is itself a leaf
// without papers.
void keepFiled(std::vector<Category> &categories, const std::set<QString> &filed)
{
    for (Category &category : categories)
        keepFiled(category.children, filed);
    // A leaf stays only when its codes equal one of the filed code strings exactly. A group that
    // still has children stays, whatever its own codes are.
    std::erase_if(categories,
        [&filed](const Category &category) { return !category.isGroup() && !filed.contains(category.codes); });
}

} // namespace

bool holdsName(const std::vector<Paper> &papers, const QString &name)
{
    return std::any_of(papers.begin(), papers.end(), [&name](const Paper &paper) { return paper.name == name; });
}

Collection::Collection(core::Installation installation, QObject *parent)
    : QObject(parent)
    , m_installation(std::move(installation))
{
}

std::vector<Paper> Collection::papers() const
{
    return readPapers(m_installation);
}

// Compares the code string derived from each key exactly, so "01_011_" does not match papers under
// "01_011_022_". The papers moved out come from the temporary vector that papers() returns.
std::vector<Paper> Collection::papersOf(const QString &codes) const
{
    std::vector<Paper> filed;
    for (Paper &paper : papers())
        if (CategoryCodesOf(paper.key) == codes)
            filed.push_back(std::move(paper));
    return filed;
}

Collection::Loaded Collection::loadExisting()
{
    std::vector<ListLine> lines = readList(m_installation);
    Loaded loaded;
    std::vector<QString> goneKeys;
    for (const ListLine &line : lines) {
        if (!line.paper)
            continue;
        // Anything that is not a regular file, a folder included, counts as gone.
        if (QFileInfo(line.paper->path).isFile())
            loaded.papers.push_back(*line.paper);
        else
            goneKeys.push_back(line.paper->key);
    }
    // Keys are gathered first and removed afterward because erasing from lines inside the loop
    // above would break its iteration. A key gone twice is removed twice, taking the last line
    // each time.
    for (const QString &key : goneKeys)
        loaded.removedAny = removeLastOfKey(lines, key) || loaded.removedAny;
    // When nothing is gone the file is not written, so no listWritten signal goes out.
    if (loaded.removedAny)
        writeList(m_installation, lines);
    return loaded;
}

void Collection::add(const Paper &paper)
{
    std::vector<ListLine> lines = readList(m_installation);
    // formatLine throws before anything is written, so a bad field leaves both the file and the
    // signal untouched. added is emitted only after writeList has returned.
    lines.push_back({formatLine(paper), paper});
    writeList(m_installation, lines);
    emit added(paper);
}

void Collection::addDowned(const core::PaperRef &downed)
{
    add(downedPaper(downed));
}

void Collection::remove(const Paper &paper)
{
    removeAll({paper});
}

void Collection::removeAll(const std::vector<Paper> &papers)
{
    std::vector<ListLine> lines = readList(m_installation);
    bool removedAny = false;
    // Walks the papers from last to first, and each removes the last line left with its key. Two
    // equal papers in the vector take two lines.
    for (auto paper = papers.rbegin(); paper != papers.rend(); ++paper)
        removedAny = removeLastOfKey(lines, paper->key) || removedAny;
    if (removedAny)
        writeList(m_installation, lines);
}

std::vector<Category> Collection::categories() const
{
    core::GridModel tree(kCategoryColumns);
    core::readKeptTreeListFile(tree, m_installation.myPaperCategoriesFile(), core::KeptFile::MyPaperCategories);
    return categoriesUnder(tree, {});
}

std::vector<Category> Collection::categoriesWithPapers() const
{
    std::set<QString> filed;
    // The code strings of every paper's key. A leaf survives pruning when its codes are one of
    // them.
    for (const Paper &paper : papers())
        filed.insert(CategoryCodesOf(paper.key));
    std::vector<Category> categories = this->categories();
    keepFiled(categories, filed);
    return categories;
}

} // namespace mypapers

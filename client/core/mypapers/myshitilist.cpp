#include "client/core/mypapers/myshitilist.h"

#include "client/core/global.h"
#include "client/core/mypapers/paperkeys.h"
#include "client/core/setaside.h"
#include "client/core/treelistfile.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QFileInfo>

#include <iterator>
#include <set>
#include <stdexcept>

namespace mypapers {

namespace {

constexpr int kFields = 6;

void checkField(const std::string &field)
{
    if (field.find_first_of(",\r\n") != std::string::npos)
        throw std::invalid_argument("A paper's field cannot hold a comma or a line break: " + field);
}

} // namespace

std::string formatLine(const MyShiTiLine &paper)
{
    std::string text;
    for (const std::string *field : {&paper.kind, &paper.name, &paper.size, &paper.path, &paper.origin, &paper.key}) {
        checkField(*field);
        text += *field + ",";
    }
    return text;
}

std::optional<MyShiTiLine> parseLine(const std::string &text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() < kFields) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            return std::nullopt;
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return MyShiTiLine {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
}

QString listFilePath(const core::Installation &installation)
{
    return installation.listFile(core::listfiles::MyShitiList);
}

std::vector<ListLine> readList(const core::Installation &installation)
{
    const QString path = listFilePath(installation);
    if (!QFileInfo::exists(path))
        return {};
    const std::optional<std::string> bytes = files::readFile(path);
    if (!bytes || bytes->find('\0') != std::string::npos) {
        const std::string damage = bytes ? "it holds NUL bytes and is no text" : "it cannot be read";
        if (core::SetAsideFiles::instance().setAside(core::KeptFile::MyPapersList, path, damage))
            return {};
        throw files::FileError(bytes ? failure::Kind::Damaged : failure::Kind::ReadFailed, path,
            "The list of my papers " + path.toStdString() + " is damaged and could not be set aside: " + damage);
    }
    std::vector<ListLine> lines;
    std::size_t start = 0;
    while (start < bytes->size()) {
        std::size_t end = bytes->find('\n', start);
        if (end == std::string::npos)
            end = bytes->size();
        std::string text = bytes->substr(start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::optional<MyShiTiLine> paper = parseLine(text);
        lines.push_back({std::move(text), std::move(paper)});
        start = end + 1;
    }
    return lines;
}

std::vector<MyShiTiLine> readPapers(const core::Installation &installation)
{
    std::vector<MyShiTiLine> papers;
    for (ListLine &line : readList(installation))
        if (line.paper)
            papers.push_back(std::move(*line.paper));
    return papers;
}

ListEvents &ListEvents::instance()
{
    static ListEvents events;
    return events;
}

void writeList(const core::Installation &installation, const std::vector<ListLine> &lines)
{
    std::string bytes;
    for (const ListLine &line : lines)
        bytes += line.text + "\r\n";
    files::writeFileAtomically(listFilePath(installation), bytes);
    emit ListEvents::instance().listWritten(listFilePath(installation));
}

void AppendMyShiTi(const core::Installation &installation, const MyShiTiLine &paper)
{
    std::vector<ListLine> lines = readList(installation);
    lines.push_back({formatLine(paper), paper});
    writeList(installation, lines);
}

void DelMyShiTi(const core::Installation &installation, const std::string &key)
{
    std::vector<ListLine> lines = readList(installation);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->paper && line->paper->key == key) {
            lines.erase(std::next(line).base());
            writeList(installation, lines);
            return;
        }
    }
}

std::vector<MyShiTiLine> loadExistingPapers(const core::Installation &installation, bool &removedAny)
{
    removedAny = false;
    std::vector<MyShiTiLine> kept;
    for (MyShiTiLine &paper : readPapers(installation)) {
        if (QFileInfo(gbk::toPath(paper.path)).isFile()) {
            kept.push_back(std::move(paper));
        } else {
            DelMyShiTi(installation, paper.key);
            removedAny = true;
        }
    }
    return kept;
}

std::vector<MyShiTiLine> papersOfCategory(const std::vector<MyShiTiLine> &papers, const std::string &codes)
{
    std::vector<MyShiTiLine> filed;
    for (const MyShiTiLine &paper : papers)
        if (CategoryCodesOf(paper.key) == codes)
            filed.push_back(paper);
    return filed;
}

void readCategories(const core::Installation &installation, core::GridModel &tree)
{
    core::readKeptTreeListFile(tree, installation.myPaperCategoriesFile(), core::KeptFile::MyPaperCategories);
}

// Walking from the last row to the first visits children before their parents, so a group
// whose leaves were all removed is itself judged as a leaf.
void keepCategoriesWithPapers(core::GridModel &tree, const std::vector<MyShiTiLine> &papers)
{
    std::set<std::string> filed;
    for (const MyShiTiLine &paper : papers)
        filed.insert(CategoryCodesOf(paper.key));
    core::GridUpdate update(tree);
    const std::vector<core::RowHandle> rows = tree.flatRows();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (tree.childCount(*row) == 0 && !filed.contains(tree.cell(*row, kCategoryCodes)))
            tree.deleteRow(*row);
}

} // namespace mypapers

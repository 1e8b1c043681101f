/*
 * Turns papers into GBK list lines and back, and reads and writes the whole list file. readList
 * splits the bytes into lines and keeps each one's text, plus its Paper when parseLine finds six
 * fields. writeList joins the texts with CR LF, writes them in one atomic step and then announces
 * it through the shared ListEvents object.
 */
#include "client/core/mypapers/myshitilist.h"

#include "client/core/setaside.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QFileInfo>

#include <stdexcept>

namespace mypapers {

namespace {

constexpr int kFields = 6;

void checkField(const std::string &field)
{
    // The check runs on the GBK bytes each field is encoded to, just before the field joins the
    // line.
    if (field.find_first_of(",\r\n") != std::string::npos)
        throw std::invalid_argument("A paper's field cannot hold a comma or a line break: " + field);
}

} // namespace

std::string formatLine(const Paper &paper)
{
    std::string text;
    for (const std::string &field :
        {gbk::fromQString(paper.kind), gbk::fromQString(paper.name), gbk::fromQString(paper.size),
            gbk::fromPath(paper.path), gbk::fromQString(paper.origin), gbk::fromQString(paper.key)}) {
        checkField(field);
        // The last field gets its comma too, so a line of six fields holds six commas, which is
        // what parseLine counts.
        text += field + ",";
    }
    return text;
}

std::optional<Paper> parseLine(const std::string &text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Takes the text up to each of the first six commas and ignores anything after the sixth. A
    // line with five commas or fewer, an empty one included, gives no paper.
    while (fields.size() < kFields) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            return std::nullopt;
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return Paper {gbk::toQString(fields[0]), gbk::toQString(fields[1]), gbk::toQString(fields[2]),
        gbk::toPath(fields[3]), gbk::toQString(fields[4]), gbk::toQString(fields[5])};
}

QString listFilePath(const core::Installation &installation)
{
    return installation.myPapersListFile();
}

std::vector<ListLine> readList(const core::Installation &installation)
{
    const QString path = listFilePath(installation);
    if (!QFileInfo::exists(path))
        return {};
    const std::optional<std::string> bytes = files::readFile(path);
    if (!bytes || bytes->find('\0') != std::string::npos) {
        const std::string damage = bytes ? "it holds NUL bytes and is no text" : "it cannot be read";
        // Once the file is set aside the list reads as empty, and the next write starts a new
        // file.
        if (core::SetAsideFiles::instance().setAside(core::KeptFile::MyPapersList, path, damage))
            return {};
        // The kind is Damaged when the bytes were read but hold NUL, and ReadFailed when they
        // could not be read at all.
        throw files::FileError(bytes ? failure::Kind::Damaged : failure::Kind::ReadFailed, path,
            "The list of my papers " + path.toStdString() + " is damaged and could not be set aside: " + damage);
    }
    std::vector<ListLine> lines;
    std::size_t start = 0;
    // The loop ends at the last byte, so a final line break yields no empty line: "a\r\nb\r\n"
    // gives "a" and "b", while "a\n\nb" keeps an empty middle line without a paper.
    while (start < bytes->size()) {
        std::size_t end = bytes->find('\n', start);
        if (end == std::string::npos)
            end = bytes->size();
        std::string text = bytes->substr(start, end - start);
        // Strips a trailing CR so lines ended by LF alone read the same as CR LF ones.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::optional<Paper> paper = parseLine(text);
        // The text is stored even when no paper parses, so writeList puts that line back byte for
        // byte.
        lines.push_back({std::move(text), std::move(paper)});
        start = end + 1;
    }
    return lines;
}

std::vector<Paper> readPapers(const core::Installation &installation)
{
    std::vector<Paper> papers;
    for (ListLine &line : readList(installation))
        if (line.paper)
            papers.push_back(std::move(*line.paper));
    return papers;
}

ListEvents &ListEvents::instance()
{
    // Built on the first call and shared by every caller after it.
    static ListEvents events;
    return events;
}

void writeList(const core::Installation &installation, const std::vector<ListLine> &lines)
{
    std::string bytes;
    for (const ListLine &line : lines)
        bytes += line.text + "\r\n";
    files::writeFileAtomically(listFilePath(installation), bytes);
    // Emitted only after writeFileAtomically has returned, so a failed write sends no signal.
    emit ListEvents::instance().listWritten(listFilePath(installation));
}

} // namespace mypapers

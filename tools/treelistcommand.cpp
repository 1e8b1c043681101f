// pemra-tool treelist: shows a tree-list file as text and makes one from text.
//
// Text form, UTF-8, one row a line in flat order (each parent before its children):
// one tab per level of depth, then the row's cells separated by tabs. The cell count is fixed by
// the file, so the number of leading empty fields tells the depth. In a cell, "\\", "\t", "\n"
// and "\r" stand for a backslash, tab, line feed and carriage return. A cell that is not GBK text
// (an icon, say) is shown as "\<ico N bytes>" or "\<N bytes>", or with --bytes as "\b" followed
// by its bytes in Base64, which make reads back.
#include "common/gbk.h"
#include "formats/treelistio.h"
#include "pmcode/pmcode.hpp"
#include "tools/textout.h"
#include "tools/toolcommand.h"

#include <QFile>
#include <QStringDecoder>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A cell whose bytes start with these four is summarised with "ico" in its byte count.
constexpr std::string_view kIconStart("\0\0\1\0", 4);

// Raised for malformed input text; make() catches it as std::exception along with the writer's
// errors.
struct TextError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Control bytes other than tab, LF and CR, and DEL, are refused. The bytes must also come back
// unchanged after a GBK decode and re-encode, so that a cell shown as text reads back byte for
// byte through make.
bool isGbkText(const std::string &bytes)
{
    for (const unsigned char c : bytes) {
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f)
            return false;
    }
    return gbk::fromQString(gbk::toQString(bytes)) == bytes;
}

// Readable text is tried first, then Base64 under --bytes, else a summary: a 1000-byte cell
// starting with the icon bytes prints "\<ico 1000 bytes>".
std::string shownCell(const std::string &bytes, bool withBytes)
{
    if (isGbkText(bytes))
        return tool::escapedText(bytes);
    if (withBytes)
        return "\\b" + pmcode::base64Encode(bytes);
    const std::string kind = bytes.starts_with(kIconStart) ? "ico " : "";
    return "\\<" + kind + std::to_string(bytes.size()) + " bytes>";
}

int dump(const QStringList &args)
{
    // "--bytes" is accepted only as the first of exactly two arguments; returning 2 makes run()
    // print the usage text.
    const bool withBytes = args.size() == 2 && args[0] == "--bytes";
    if (args.size() != 1 && !withBytes)
        return 2;
    treelist::ParseResult parsed = treelist::readFile(args.last(), std::nullopt);
    if (!parsed.document) {
        std::fprintf(stderr, "pemra-tool: %s\n", parsed.error.c_str());
        return 1;
    }
    const std::uint32_t columns = parsed.document->columnCount;
    for (const treelist::Row &row : treelist::toRows(std::move(*parsed.document))) {
        std::string line(size_t(row.depth), '\t');
        for (std::uint32_t c = 0; c < columns; ++c) {
            if (c > 0)
                line += '\t';
            // A row with fewer cells than columns is padded with empty cells, so every line has
            // exactly columns fields after its indent, which make needs in order to read the depth
            // back.
            line += shownCell(c < row.cells.size() ? row.cells[c] : std::string(), withBytes);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return 0;
}

std::string gbkFromUtf8(const std::string &utf8, int lineNumber)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    // Invalid UTF-8 is refused rather than decoded with replacement characters.
    if (decoder.hasError())
        throw TextError("line " + std::to_string(lineNumber) + ": not UTF-8 text");
    return gbk::fromQString(text);
}

std::string parsedCell(const std::string &field, int lineNumber)
{
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // "\b" alone gives an empty cell. An empty result from non-empty Base64 text is taken as bad
    // input.
    if (field.starts_with("\\b")) {
        const std::string_view encoded = std::string_view(field).substr(2);
        std::string bytes = pmcode::base64Decode(encoded);
        if (bytes.empty() && !encoded.empty())
            throw TextError(where + "the cell " + field + " is not Base64");
        return bytes;
    }
    // A summary no longer holds the cell's bytes, so it cannot be turned back into a cell.
    if (field.starts_with("\\<"))
        throw TextError(where + "the cell " + field + " only summarises its bytes; dump with --bytes to keep them");
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        // A lone trailing backslash reads as '\0' and so fails as an unknown escape.
        const char escaped = ++i < field.size() ? field[i] : '\0';
        switch (escaped) {
        case '\\':
            text += '\\';
            break;
        case 't':
            text += '\t';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        default:
            throw TextError(where + "unknown escape in the cell " + field);
        }
    }
    // Escapes are undone first, and the whole cell is then converted from UTF-8 to GBK.
    return gbkFromUtf8(text, lineNumber);
}

// Always returns at least one part: "a\t\tb" gives "a", "" and "b"; an empty text gives one empty
// part.
std::vector<std::string> splitOn(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

treelist::Row parsedRow(const std::string &line, int lineNumber, int columns, int previousDepth)
{
    const std::vector<std::string> fields = splitOn(line, '\t');
    // Extra fields are indent: with 3 columns, "\t\tx\ty\tz" has 5 fields, so depth 2.
    const int depth = int(fields.size()) - columns;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (depth < 0)
        throw TextError(where + std::to_string(fields.size()) + " cells, expected " + std::to_string(columns));
    // Each indent field must be empty; a filled one means the line had too many cells.
    for (int level = 0; level < depth; ++level) {
        if (!fields[size_t(level)].empty())
            throw TextError(
                where + std::to_string(fields.size() - size_t(level)) + " cells, expected " + std::to_string(columns));
    }
    // Depth may grow by at most one per line. The first line comes with -1, so it must have depth
    // 0.
    if (depth > previousDepth + 1)
        throw TextError(where + "indented " + std::to_string(depth) + " levels, at most "
            + std::to_string(previousDepth + 1) + " here");
    treelist::Row row;
    row.depth = depth;
    for (size_t c = size_t(depth); c < fields.size(); ++c)
        row.cells.push_back(parsedCell(fields[c], lineNumber));
    return row;
}

std::vector<treelist::Row> parsedRows(const std::string &text, int columns)
{
    std::vector<std::string> lines = splitOn(text, '\n');
    // A final newline does not add an empty row, and an empty input gives no rows.
    if (lines.back().empty())
        lines.pop_back();
    std::vector<treelist::Row> rows;
    int previousDepth = -1;
    for (size_t k = 0; k < lines.size(); ++k) {
        rows.push_back(parsedRow(lines[k], int(k) + 1, columns, previousDepth));
        previousDepth = rows.back().depth;
    }
    return rows;
}

int make(const QStringList &args)
{
    bool isNumber = false;
    // A missing or non-numeric column count leaves isNumber false, and the usage text is printed.
    const int columns = args.size() == 2 ? args[0].toInt(&isNumber) : 0;
    if (!isNumber || columns < 1)
        return 2;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QByteArray input = in.readAll();
    // Every row is parsed before anything is written, so bad text fails with exit code 1 before
    // the file is touched.
    try {
        treelist::writeFile(args[1],
            treelist::fromRows(std::uint32_t(columns), treelist::kPlainMask,
                parsedRows(std::string(input.constData(), size_t(input.size())), columns)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pemra-tool: %s\n", e.what());
        return 1;
    }
    return 0;
}

int run(const QStringList &args)
{
    const QString action = args.value(0);
    int status = 2;
    if (action == "dump")
        status = dump(args.mid(1));
    else if (action == "make")
        status = make(args.mid(1));
    // A status of 2 from either action, or an unknown action, prints the usage text.
    if (status == 2)
        std::fputs("usage: pemra-tool treelist dump [--bytes] FILE | make COLUMNS OUT < TEXT\n", stderr);
    return status;
}

const tool::Registration registration {{
    "treelist",
    "  treelist dump [--bytes] FILE   print a tree-list file's rows as tab-separated text, tabs before for depth\n"
    "  treelist make COLUMNS OUT      write such text from stdin as a tree-list file of COLUMNS columns",
    run,
}};

} // namespace

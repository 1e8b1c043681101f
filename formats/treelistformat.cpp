/*
 * Reads and writes the version-5 tree-list layout. parse moves a Reader through the header,
 * columns, records, depth-first nodes and the optional root mask, and every structural problem
 * becomes a Rejection whose detail ends up in the error text. serialize builds the same layout in
 * a Writer, derives child counts and structural mask bits from the document, and patches the
 * length field last. fromRows and toRows convert between parent indexes and row depths.
 */
#include "formats/treelistformat.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace treelist {

namespace {

constexpr std::uint16_t kVersion = 5;
constexpr std::string_view kDataController = "DataController1";
constexpr std::string_view kStringValueType = "TcxStringValueType";
constexpr std::string_view kRecordSignature = "DXAFMT";
constexpr std::uint8_t kRecordHasValues = 0;
constexpr std::uint8_t kRecordEmpty = 1;
constexpr std::uint8_t kValuePresent = 0;
constexpr std::uint8_t kValueNull = 1;
// Byte offset of the u32 length field, just after the two u16 header fields; Writer::finish
// patches the length there.
constexpr std::size_t kLengthOffset = 4;
// The fewest bytes a node takes: record index, state mask and five image indexes.
constexpr std::size_t kMinNodeSize = 4 + 2 + 5 * 4;
// The fewest bytes a record takes: signature and flag.
constexpr std::size_t kMinRecordSize = 6 + 1;

// Thrown only inside this file and caught by parse, so callers get failures as text rather than as
// exceptions.
struct Rejection {
    std::string detail;
};

class Reader {
public:
    explicit Reader(std::string_view bytes)
        : m_bytes(bytes)
    {
    }

    std::size_t remaining() const { return m_bytes.size() - m_position; }

    // Every read goes through here, so a request for more than is left throws instead of reading
    // past the view.
    std::string_view take(std::size_t count, const std::string &where)
    {
        if (count > remaining())
            throw Rejection {"file ends early, in " + where};
        const std::string_view taken = m_bytes.substr(m_position, count);
        m_position += count;
        return taken;
    }

    // Builds T from sizeof(T) bytes, lowest first, in the unsigned type, then converts to T so
    // that signed fields such as image indexes come back correctly.
    template <typename T> T number(const std::string &where)
    {
        const std::string_view raw = take(sizeof(T), where);
        std::make_unsigned_t<T> value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= std::make_unsigned_t<T>(std::uint8_t(raw[i])) << (8 * i);
        return T(value);
    }

    // A u32 byte count followed by that many bytes; the view points into the input and is valid
    // only while the input lives.
    std::string_view text(const std::string &where) { return take(number<std::uint32_t>(where), where); }

    // A count of items that each take at least itemSize bytes, bounded by what is left.
    std::uint32_t count(std::size_t itemSize, const std::string &where)
    {
        const auto value = number<std::uint32_t>(where);
        // Dividing instead of multiplying cannot overflow: with 100 bytes left and items of at
        // least 26 bytes, any count above 3 is rejected, which keeps every later loop and
        // push_back bounded by the input size.
        if (value > remaining() / itemSize)
            throw Rejection {"file ends early, " + where + " " + std::to_string(value) + " cannot fit"};
        return value;
    }

private:
    std::string_view m_bytes;
    std::size_t m_position = 0;
};

void readHeader(Reader &in, std::size_t fileSize)
{
    // The first u16 is read but not checked.
    in.number<std::uint16_t>("the header");
    const auto version = in.number<std::uint16_t>("the header");
    const auto length = in.number<std::uint32_t>("the header");
    // The length is checked before the version, so a truncated or padded file is reported by its
    // length.
    if (length != fileSize)
        throw Rejection {
            "length field " + std::to_string(length) + ", file has " + std::to_string(fileSize) + " bytes"};
    if (version != kVersion)
        throw Rejection {"version " + std::to_string(version) + ", expected " + std::to_string(kVersion)};
}

std::uint32_t readColumns(Reader &in, std::optional<std::uint32_t> expectedColumns)
{
    if (in.text("the first text") != kDataController)
        throw Rejection {"the first text is not " + std::string(kDataController)};
    // Each column's value type is a text of at least its 4-byte count, hence the item size 4.
    const std::uint32_t columns = in.count(4, "the column count");
    if (expectedColumns && columns != *expectedColumns)
        throw Rejection {"column count " + std::to_string(columns) + ", expected " + std::to_string(*expectedColumns)};
    for (std::uint32_t c = 0; c < columns; ++c) {
        const std::string where = "the value type of column " + std::to_string(c);
        if (in.text(where) != kStringValueType)
            throw Rejection {"column " + std::to_string(c) + " is not of value type " + std::string(kStringValueType)};
    }
    return columns;
}

std::vector<std::string> readRecord(Reader &in, std::uint32_t columns, std::uint32_t index)
{
    const std::string where = "record " + std::to_string(index);
    if (in.take(kRecordSignature.size(), where) != kRecordSignature)
        throw Rejection {where + " does not start with " + std::string(kRecordSignature)};
    const auto flag = in.number<std::uint8_t>(where);
    // An empty record has no cells at all, whatever the column count.
    if (flag == kRecordEmpty)
        return {};
    if (flag != kRecordHasValues)
        throw Rejection {where + " has the unknown flag " + std::to_string(flag)};
    std::vector<std::string> cells;
    for (std::uint32_t c = 0; c < columns; ++c) {
        const auto null = in.number<std::uint8_t>(where);
        // A null cell and a present empty text both become an empty string, so the two cannot be
        // told apart afterwards.
        if (null == kValueNull)
            cells.emplace_back();
        else if (null == kValuePresent)
            cells.emplace_back(in.text(where));
        else
            throw Rejection {where + " has the unknown null flag " + std::to_string(null)};
    }
    return cells;
}

Node readNode(Reader &in, std::size_t index, std::vector<bool> &recordNamed, std::uint32_t &childCount)
{
    const std::string where = "row " + std::to_string(index);
    Node node;
    node.record = in.number<std::uint32_t>(where);
    // recordNamed has one slot per record; an out-of-range index or a record already named by an
    // earlier row is rejected, so each record belongs to at most one row.
    if (node.record >= recordNamed.size())
        throw Rejection {
            where + " names record " + std::to_string(node.record) + " of " + std::to_string(recordNamed.size())};
    if (recordNamed[node.record])
        throw Rejection {where + " names record " + std::to_string(node.record) + ", named before"};
    recordNamed[node.record] = true;
    node.stateMask = in.number<std::uint16_t>(where);
    // The optional fields follow the mask in a fixed order: check state, then height, then child
    // count.
    if (node.stateMask & kHasCheckState)
        node.checkState = in.number<std::uint8_t>(where);
    if (node.stateMask & kHasHeight)
        node.height = in.number<std::uint32_t>(where);
    // A child count is bounded by kMinNodeSize because each child needs at least that many bytes.
    childCount = (node.stateMask & kHasChildCount) ? in.count(kMinNodeSize, "the child count of " + where) : 0;
    for (auto &image : node.imageIndexes)
        image = in.number<std::int32_t>(where);
    return node;
}

// Depth first without recursion: the stack holds, for each open row, how many children are still to come.
void readNodes(Reader &in, Document &document)
{
    struct Open {
        std::ptrdiff_t node;
        std::uint32_t childrenLeft;
    };
    std::vector<bool> recordNamed(document.records.size());
    // The bottom entry stands for the root: parent -1 and the top-level row count.
    std::vector<Open> open {{-1, in.count(kMinNodeSize, "the row count")}};
    while (!open.empty()) {
        // With one top-level row that has one child, the stack goes from [{-1,1}] to
        // [{-1,0},{0,1}] after row 0, row 1 gets parent 0, and then both entries pop.
        if (open.back().childrenLeft == 0) {
            open.pop_back();
            continue;
        }
        --open.back().childrenLeft;
        std::uint32_t childCount = 0;
        Node node = readNode(in, document.nodes.size(), recordNamed, childCount);
        // The parent is taken before any push, so it is the row whose children are being read.
        node.parent = open.back().node;
        document.nodes.push_back(node);
        // The new row's index is its position in nodes, and it is pushed only when it has
        // children.
        if (childCount > 0)
            open.push_back({std::ptrdiff_t(document.nodes.size() - 1), childCount});
    }
}

// The root's state follows the last node only in files that carry it.
void readRootState(Reader &in, Document &document)
{
    // With fewer than two bytes left, rootStateMask keeps its default kPlainMask; bytes after the
    // mask are not read.
    if (in.remaining() >= 2)
        document.rootStateMask = in.number<std::uint16_t>("the root state");
}

class Writer {
public:
    // Little-endian, the mirror of Reader::number.
    template <typename T> void number(T value)
    {
        const auto bits = std::make_unsigned_t<T>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            m_bytes.push_back(char(std::uint8_t(bits >> (8 * i))));
    }

    void text(std::string_view value)
    {
        // The length prefix is a u32, and checkedSize throws std::length_error for anything
        // longer.
        number(checkedSize(value.size()));
        m_bytes.append(value);
    }

    void raw(std::string_view value) { m_bytes.append(value); }

    std::string finish()
    {
        // Overwrites the placeholder at kLengthOffset, so the header must already be written;
        // m_bytes is moved out, so the Writer is not meant for further use.
        const std::uint32_t length = checkedSize(m_bytes.size());
        for (std::size_t i = 0; i < 4; ++i)
            m_bytes[kLengthOffset + i] = char(std::uint8_t(length >> (8 * i)));
        return std::move(m_bytes);
    }

private:
    static std::uint32_t checkedSize(std::size_t size)
    {
        if (size > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("a tree-list file cannot hold more than 4 GiB");
        return std::uint32_t(size);
    }

    std::string m_bytes;
};

void writeRecord(Writer &out, const std::vector<std::string> &cells, std::uint32_t columns)
{
    // Always writes a record with values and every cell flagged present: an empty record or
    // missing trailing cells come out as empty texts, and cells beyond columns are dropped.
    out.raw(kRecordSignature);
    out.number(kRecordHasValues);
    for (std::uint32_t c = 0; c < columns; ++c) {
        out.number(kValuePresent);
        out.text(c < cells.size() ? std::string_view(cells[c]) : std::string_view());
    }
}

std::vector<std::uint32_t> childCounts(const Document &document)
{
    // Slot 0 counts rows with parent -1, so parent + 1 maps every parent to its slot; parents -1,
    // 0, 0, -1 give {2, 2, 0, 0, 0}.
    std::vector<std::uint32_t> counts(document.nodes.size() + 1);
    for (const Node &node : document.nodes)
        ++counts[std::size_t(node.parent + 1)];
    return counts; // counts[0] is the number of top-level rows, counts[k + 1] that of node k
}

void writeNode(Writer &out, const Node &node, std::uint32_t childCount)
{
    // The check-state and height bits are recomputed from the optionals. The child-count bit stays
    // when it was read and is added when the row has children, so a row read with the bit but no
    // children writes a count of 0.
    std::uint16_t mask = node.stateMask & ~(kHasCheckState | kHasHeight);
    if (node.checkState)
        mask |= kHasCheckState;
    if (node.height)
        mask |= kHasHeight;
    if (childCount > 0)
        mask |= kHasChildCount;
    out.number(node.record);
    out.number(mask);
    // Fields go out in the same order readNode takes them.
    if (node.checkState)
        out.number(*node.checkState);
    if (node.height)
        out.number(*node.height);
    if (mask & kHasChildCount)
        out.number(childCount);
    for (const auto image : node.imageIndexes)
        out.number(image);
}

} // namespace

// Only Rejection is caught; other exceptions, such as std::bad_alloc, propagate to the caller.
ParseResult parse(std::string_view bytes, std::optional<std::uint32_t> expectedColumns)
{
    try {
        Reader in(bytes);
        readHeader(in, bytes.size());
        Document document;
        document.columnCount = readColumns(in, expectedColumns);
        // Each record needs at least its signature and flag, and that bounds the count.
        const std::uint32_t records = in.count(kMinRecordSize, "the record count");
        for (std::uint32_t r = 0; r < records; ++r)
            document.records.push_back(readRecord(in, document.columnCount, r));
        readNodes(in, document);
        readRootState(in, document);
        return {std::move(document), {}};
    } catch (const Rejection &rejection) {
        return {std::nullopt, std::string(kInvalidFormat) + ": " + rejection.detail};
    }
}

std::string serialize(const Document &document)
{
    Writer out;
    // Writes u16 0, the version, and a zero length that finish replaces.
    out.number(std::uint16_t(0));
    out.number(kVersion);
    out.number(std::uint32_t(0));
    out.text(kDataController);
    out.number(document.columnCount);
    for (std::uint32_t c = 0; c < document.columnCount; ++c)
        out.text(kStringValueType);
    out.number(std::uint32_t(document.records.size()));
    for (const auto &record : document.records)
        writeRecord(out, record, document.columnCount);
    const std::vector<std::uint32_t> counts = childCounts(document);
    // The reader expects the top-level row count first.
    out.number(counts[0]);
    for (std::size_t k = 0; k < document.nodes.size(); ++k)
        writeNode(out, document.nodes[k], counts[k + 1]);
    std::uint16_t rootMask = document.rootStateMask;
    // kRootWithRows includes kHasChildCount, so a list with rows repeats the top-level count after
    // the root mask.
    if (counts[0] > 0)
        rootMask |= kRootWithRows;
    out.number(rootMask);
    if (rootMask & kHasChildCount)
        out.number(counts[0]);
    return out.finish();
}

Document fromRows(std::uint32_t columnCount, std::uint16_t rootStateMask, std::vector<Row> rows)
{
    Document document;
    document.columnCount = columnCount;
    document.rootStateMask = rootStateMask;
    std::vector<std::ptrdiff_t> lastAtDepth; // index of the last node written at each depth
    for (Row &row : rows) {
        const auto index = std::ptrdiff_t(document.nodes.size());
        Node node;
        // Node k names record k, and the image indexes keep their defaults.
        node.record = std::uint32_t(index);
        // Depths 0, 1, 1, 0 give parents -1, 0, 0, -1: after row 2, lastAtDepth is {0, 2}, and row
        // 3 cuts it back to {3}. lastAtDepth is indexed at depth - 1, so the Row rule that depth
        // grows by at most one must hold.
        node.parent = row.depth == 0 ? -1 : lastAtDepth[size_t(row.depth) - 1];
        node.stateMask = row.stateMask;
        node.checkState = row.checkState;
        node.height = row.height;
        // Truncating drops deeper entries left by an earlier branch before this row becomes the
        // last one at its depth.
        lastAtDepth.resize(size_t(row.depth));
        lastAtDepth.push_back(index);
        document.nodes.push_back(node);
        document.records.push_back(std::move(row.cells));
    }
    return document;
}

// Takes the document by value so that cells can be moved out of its records.
std::vector<Row> toRows(Document document)
{
    std::vector<Row> rows;
    std::vector<int> depths; // depth of each node so far; parents come first
    for (const Node &node : document.nodes) {
        // Relies on every parent coming before its children, as in depth-first order, so
        // depths[parent] is already set.
        const int depth = node.parent < 0 ? 0 : depths[size_t(node.parent)] + 1;
        depths.push_back(depth);
        // Image indexes are not carried into Row. The record is moved, so each record must be
        // named by only one node, as in a parsed document.
        rows.push_back({depth, std::move(document.records[node.record]), node.stateMask, node.checkState, node.height});
    }
    return rows;
}

} // namespace treelist

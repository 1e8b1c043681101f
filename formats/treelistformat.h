// The bytes of a tree-list file, apart from any grid: a parser that survives any input and a
// serializer. Layout, version 5, little-endian:
//   header      u16 0, u16 5, u32 length of the whole file
//   data        text "DataController1", u32 C, C texts "TcxStringValueType", u32 R, R records
//   record      "DXAFMT", u8 0 (values follow) or 1 (empty record), then C times: u8 null flag, text
//   nodes       u32 N, N nodes depth first, u16 root state mask, [u32 N when the mask has 0x0002]
//   node        u32 record, u16 state mask, [u8 check state: 0x0400], [u32 height: 0x0080],
//               [u32 child count: 0x0002], 5 x i32 image indexes
// A text is a u32 byte count and the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace treelist {

// The text every rejection starts with, followed by ": " and what was wrong.
inline constexpr std::string_view kInvalidFormat = "Invalid stream format";

// State mask bits that announce optional node fields. Every other bit is view state that
// is carried through unread.
inline constexpr std::uint16_t kHasChildCount = 0x0002;
inline constexpr std::uint16_t kHasHeight = 0x0080;
inline constexpr std::uint16_t kHasCheckState = 0x0400;
// The mask of a plain row, and of the root of a list that never had rows.
inline constexpr std::uint16_t kPlainMask = 0x0008;
// Added to the root's mask of a list with rows.
inline constexpr std::uint16_t kRootWithRows = 0x0012;

struct Node {
    std::uint32_t record = 0;
    std::ptrdiff_t parent = -1; // index in Document::nodes of the parent row; -1 for a top-level row
    std::uint16_t stateMask = kPlainMask;
    std::optional<std::uint8_t> checkState;
    std::optional<std::uint32_t> height;
    std::array<std::int32_t, 5> imageIndexes {0, 0, -1, -1, -1};
};

struct Document {
    std::uint32_t columnCount = 0;
    // Cells of each record in data order; missing trailing cells are empty (an empty record has none).
    std::vector<std::vector<std::string>> records;
    // Every row in file order: each row is followed at once by its children, depth first.
    // A parsed document names each record from at most one row.
    std::vector<Node> nodes;
    std::uint16_t rootStateMask = kPlainMask;
};

// A row as a list shows it: its depth in the tree in place of a parent index.
struct Row {
    int depth = 0; // 0 for a top-level row, at most one more than the row before
    std::vector<std::string> cells;
    std::uint16_t stateMask = kPlainMask; // view-state bits, kept for the file
    std::optional<std::uint8_t> checkState;
    std::optional<std::uint32_t> height; // custom row height in pixels
};

// Rows in depth-first order as a document whose node k names record k.
Document fromRows(std::uint32_t columnCount, std::uint16_t rootStateMask, std::vector<Row> rows);
// A document's rows in file order.
std::vector<Row> toRows(Document document);

struct ParseResult {
    std::optional<Document> document;
    std::string error; // "Invalid stream format: ..." when document is empty
};

// Checks and decodes a whole file. With expectedColumns, a file of another column count is
// rejected. Allocation stays proportional to the input size and nesting costs no stack.
ParseResult parse(std::string_view bytes, std::optional<std::uint32_t> expectedColumns);

// The file bytes of a document whose nodes are depth first. Structural mask bits are derived
// from the document: 0x0400 with a check state, 0x0080 with a height, 0x0002 for a row with
// children or read with that bit, and the root gets kRootWithRows when there are rows.
// Throws std::length_error when the file would pass the 4 GiB the length field can hold.
std::string serialize(const Document &document);

} // namespace treelist

/*
 * Checks the tree-list writer and reader against byte layouts spelled out by hand with Bytes, each
 * paired with the same grid built through GridModel calls. The writer must produce each layout
 * byte for byte. Reading the layout must give the same rows, depths, cells and heights, and
 * writing that grid again must give the same bytes. A rejected file must leave the grid empty with
 * a reason, a missing or unwritable file must name its path, and a chain 200000 rows deep must
 * load, write and delete.
 */
#include "client/core/gridmodel.h"
#include "client/core/treelistfile.h"
#include "common/files.h"
#include "common/gbk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using core::GridModel;
using core::GridRow;
using core::RowHandle;

namespace {

// Tree-list bytes spelled out field by field, the length patched in at the end.
class Bytes {
public:
    Bytes &u8(std::uint8_t v) { return put(v, 1); }
    Bytes &u16(std::uint16_t v) { return put(v, 2); }
    Bytes &u32(std::uint32_t v) { return put(v, 4); }
    Bytes &raw(std::string_view s)
    {
        bytes_ += s;
        return *this;
    }
    // A text is a four-byte length and then its bytes, with no terminator.
    Bytes &text(std::string_view s) { return u32(std::uint32_t(s.size())).raw(s); }

    // The four zero bytes at offset 4 hold the file length, which done() fills in, so every file
    // must begin with header() for that patch to land inside the string.
    Bytes &header() { return u16(0).u16(5).u32(0); }
    Bytes &columns(std::uint32_t count, std::string_view typeName = "TcxStringValueType")
    {
        text("DataController1").u32(count);
        for (std::uint32_t c = 0; c < count; ++c)
            text(typeName);
        return *this;
    }
    // A record opens with DXAFMT and a zero byte, and each cell is a zero byte and then its text.
    Bytes &record(const std::vector<std::string> &cells)
    {
        raw("DXAFMT").u8(0);
        for (const auto &cell : cells)
            u8(0).text(cell);
        return *this;
    }
    Bytes &images() { return u32(0).u32(0).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF); }
    // Nodes are written depth first: a parent gives its child count, and its children follow it.
    Bytes &leaf(std::uint32_t record) { return u32(record).u16(0x0008).images(); }
    Bytes &parent(std::uint32_t record, std::uint32_t children)
    {
        return u32(record).u16(0x000A).u32(children).images();
    }

    // Writes the total size into bytes 4 to 7, low byte first, so a 300-byte file gets 2C 01 00 00
    // there.
    std::string done() const
    {
        std::string out = bytes_;
        for (int i = 0; i < 4; ++i)
            out[size_t(4 + i)] = char((out.size() >> (8 * i)) & 0xFF);
        return out;
    }

private:
    // Low byte first: u16(0x000A) writes 0A and then 00.
    Bytes &put(std::uint32_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes_ += char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    std::string bytes_;
};

std::string gbkText(std::string_view utf8)
{
    return gbk::literal(utf8);
}

// A category tree: one node with three children, each with two children.
std::vector<std::string> categoryCells(int k)
{
    // The cells are made from k alone, so each row read back can be checked by its index.
    return {gbkText("类") + std::to_string(k), "c" + std::to_string(k) + "/"};
}

std::string categoryFile()
{
    Bytes b;
    // Ten records and then one top-level node. Records are numbered in the order their nodes are
    // written, so record k comes back as flat row k.
    b.header().columns(2).u32(10);
    for (int k = 0; k < 10; ++k)
        b.record(categoryCells(k));
    b.u32(1).parent(0, 3);
    // Middle node c is record 1+3c, and its leaves are 2+3c and 3+3c: for c=1, records 4, 5 and 6.
    for (std::uint32_t child = 0; child < 3; ++child)
        b.parent(1 + 3 * child, 2).leaf(2 + 3 * child).leaf(3 + 3 * child);
    return b.u16(0x001A).u32(1).done();
}

// The same tree as categoryFile, built by appending each row under its parent in the same order.
void buildCategories(GridModel &grid)
{
    const RowHandle top = grid.appendRow(categoryCells(0));
    for (int child = 0; child < 3; ++child) {
        const RowHandle middle = grid.appendRow(categoryCells(1 + 3 * child), top);
        grid.appendRow(categoryCells(2 + 3 * child), middle);
        grid.appendRow(categoryCells(3 + 3 * child), middle);
    }
}

struct LayoutCase {
    const char *name;
    int columns;
    std::string bytes;
    std::function<void(GridModel &)> build; // the same grid made through the model's own calls
};

std::vector<LayoutCase> layoutCases()
{
    // The icon bytes hold zeros, so the length is given to keep the string from ending at the
    // first of them.
    const std::string icon("\0\0\1\0\1\0icon", 10);
    return {
        {"empty grid", 3, Bytes().header().columns(3).u32(0).u32(0).u16(0x0008).done(), [](GridModel &) {}},
        {"one row", 3,
            Bytes()
                .header()
                .columns(3)
                .u32(1)
                .record({icon, gbkText("试题名称"), ""})
                .u32(1)
                .leaf(0)
                .u16(0x001A)
                .u32(1)
                .done(),
            [icon](GridModel &g) {
                // Two cells in a three-column grid: the layout expects the third cell written as
                // an empty text.
                g.appendRow({icon, gbkText("试题名称")});
            }},
        {"tree of depth three in file order", 2, categoryFile(), buildCategories},
        {"custom height", 1,
            Bytes()
                .header()
                .columns(1)
                .u32(2)
                .record({"a"})
                .record({"b"})
                .u32(2)
                .leaf(0)
                .u32(1)
                .u16(0x0088)
                .u32(40)
                .images()
                .u16(0x001A)
                .u32(2)
                .done(),
            [](GridModel &g) {
                g.appendRow({"a"});
                // Only the second row is given a height, so only its node carries 0x0088 and the
                // height 40.
                g.setRowHeight(g.appendRow({"b"}), 40);
            }},
        {"view-state bits and check state kept", 1,
            Bytes()
                .header()
                .columns(1)
                .u32(1)
                .record({"a"})
                .u32(1)
                .u32(0)
                .u16(0x1408 | 0x0020)
                .u8(1)
                .images()
                .u16(0x003A)
                .u32(1)
                .done(),
            [](GridModel &g) {
                const RowHandle row = g.appendRow({"a"});
                // The masks and check state set here must come out as the flags 0x1408|0x0020, the
                // check byte 1 on the node and 0x003A at the end of the layout.
                g.setStateMask(row, 0x1028);
                g.setCheckState(row, 1);
                g.setRootStateMask(0x0028);
            }},
    };
}

// Each test gets its own temporary folder, removed with the fixture.
struct TreeListFiles : ::testing::Test {
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(name); }
    void put(const char *name, const std::string &bytes) const { files::writeFileAtomically(path(name), bytes); }
};

} // namespace

TEST_F(TreeListFiles, WriterAndReaderMatchHandBuiltLayouts)
{
    for (const LayoutCase &c : layoutCases()) {
        SCOPED_TRACE(c.name);
        GridModel built(c.columns);
        c.build(built);
        WriteTreeListFile(built, path("written.dat"));
        EXPECT_EQ(files::readFile(path("written.dat")), c.bytes);

        put("fixture.dat", c.bytes);
        GridModel read(c.columns);
        // A stale row is there first, so the case also checks that reading replaces what the grid
        // held.
        read.appendRow({"stale"});
        ASSERT_TRUE(ReadTreeListFile(read, path("fixture.dat")).ok());
        // Rows are compared in flat order by depth, cells and height.
        const std::vector<GridRow> expected = built.snapshotRows(), actual = read.snapshotRows();
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t k = 0; k < actual.size(); ++k) {
            EXPECT_EQ(actual[k].depth, expected[k].depth) << "row " << k;
            EXPECT_EQ(read.cells(read.flatRows()[k]), built.cells(built.flatRows()[k])) << "row " << k;
            EXPECT_EQ(actual[k].height, expected[k].height) << "row " << k;
        }
        WriteTreeListFile(read, path("rewritten.dat"));
        EXPECT_EQ(files::readFile(path("rewritten.dat")), c.bytes) << "a read grid writes back the same bytes";
    }
}

TEST_F(TreeListFiles, CategoryTreeReadsBackInFileOrderWithDepths)
{
    put("PMClass.pmk", categoryFile());
    GridModel grid(2);
    ASSERT_TRUE(ReadTreeListFile(grid, path("PMClass.pmk")).ok());
    // Depth-first order: the top row, then each middle node followed by its two leaves.
    const int depths[] = {0, 1, 2, 2, 1, 2, 2, 1, 2, 2};
    const std::vector<RowHandle> rows = grid.flatRows();
    ASSERT_EQ(rows.size(), 10u);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(grid.cells(rows[size_t(k)]), categoryCells(k));
        EXPECT_EQ(grid.depthOf(rows[size_t(k)]), depths[k]);
    }
    // Without a row, childCount counts the top-level rows; rows[4] is the second middle node, with
    // two leaves.
    EXPECT_EQ(grid.childCount(), 1);
    EXPECT_EQ(grid.childCount(rows[4]), 2);
}

TEST_F(TreeListFiles, RejectedFileLeavesTheGridEmptyWithTheReason)
{
    // Writes the header, the first text, the column types and two records of count cells; each
    // caller appends the node count and the nodes.
    const auto eightColumns = [](std::uint32_t count, std::string_view first, std::string_view type) {
        Bytes b;
        b.header().text(first).u32(count);
        for (std::uint32_t c = 0; c < count; ++c)
            b.text(type);
        b.u32(2).record(std::vector<std::string>(count, "x")).record(std::vector<std::string>(count, "y"));
        return b;
    };
    // The good file has two top-level leaves, for records 0 and 1.
    const std::string good =
        eightColumns(8, "DataController1", "TcxStringValueType").u32(2).leaf(0).leaf(1).u16(0x001A).u32(2).done();
    const std::string truncated =
        eightColumns(8, "DataController1", "TcxStringValueType").u32(1).parent(0, 1).u32(1).u16(8).u32(0).done();
    // done() wrote the size of good into the length field, so with one byte dropped the field
    // still says N while the file has N-1, as the first message expects.
    const size_t size = good.size();
    // With two records, a node may name only record 0 or 1. The count 0xFFFFFFFF is refused from
    // the count and the bytes left, as its message says.
    const struct {
        const char *name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"length one short", good.substr(0, size - 1),
            "Invalid stream format: length field " + std::to_string(size) + ", file has " + std::to_string(size - 1)
                + " bytes"},
        {"length one over", good + "x",
            "Invalid stream format: length field " + std::to_string(size) + ", file has " + std::to_string(size + 1)
                + " bytes"},
        {"wrong first text", eightColumns(8, "DataController2", "TcxStringValueType").u32(0).done(),
            "Invalid stream format: the first text is not DataController1"},
        {"9 columns into 8", eightColumns(9, "DataController1", "TcxStringValueType").u32(0).done(),
            "Invalid stream format: column count 9, expected 8"},
        {"wrong type name", eightColumns(8, "DataController1", "TcxIntegerValueType").u32(0).done(),
            "Invalid stream format: column 0 is not of value type TcxStringValueType"},
        {"truncated before the last node", truncated, "Invalid stream format: file ends early, in row 1"},
        {"huge record count", Bytes().header().columns(8).u32(0xFFFFFFFF).done(),
            "Invalid stream format: file ends early, the record count 4294967295 cannot fit"},
        {"node names a missing record", eightColumns(8, "DataController1", "TcxStringValueType").u32(1).leaf(2).done(),
            "Invalid stream format: row 0 names record 2 of 2"},
        {"two nodes name one record",
            eightColumns(8, "DataController1", "TcxStringValueType").u32(2).leaf(1).leaf(1).done(),
            "Invalid stream format: row 1 names record 1, named before"},
    };
    // The unchanged file is read first, so each rejection below comes from the bytes changed in
    // it.
    put("good.dat", good);
    GridModel grid(8);
    ASSERT_TRUE(ReadTreeListFile(grid, path("good.dat")).ok());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GridModel rejected(8);
        // The old row must be gone after the rejection: a failed read leaves the grid empty, not
        // as it was.
        rejected.appendRow({"old"});
        put("bad.dat", c.bytes);
        EXPECT_EQ(ReadTreeListFile(rejected, path("bad.dat")).error, c.message);
        EXPECT_EQ(rejected.childCount(), 0);
    }
}

TEST_F(TreeListFiles, MissingFileIsAnErrorAndUnwritableFileNamesItself)
{
    GridModel grid(2);
    grid.appendRow({"a"});
    // A missing file also empties the grid, and its error holds the file name.
    const core::TreeListReadResult missing = ReadTreeListFile(grid, path("none.dat"));
    EXPECT_NE(missing.error.find("none.dat"), std::string::npos) << missing.error;
    EXPECT_EQ(grid.childCount(), 0);

    grid.appendRow({"a"});
    try {
        // The folders do not exist, so the write throws a files::FileError whose message holds the
        // path.
        WriteTreeListFile(grid, path("no/folder/list.dat"));
        FAIL() << "expected an error";
    } catch (const files::FileError &e) {
        EXPECT_NE(std::string(e.what()).find("no/folder/list.dat"), std::string::npos) << e.what();
    }
}

TEST_F(TreeListFiles, DeeplyNestedChainLoadsWritesAndClearsWithoutRecursion)
{
    // A chain this deep would overflow the stack if reading, writing or deleting recursed once per
    // level.
    constexpr std::uint32_t depth = 200000;
    treelist::Document chain;
    chain.columnCount = 1;
    for (std::uint32_t k = 0; k < depth; ++k) {
        chain.records.push_back({std::to_string(k)});
        treelist::Node node;
        node.record = k;
        // Node k hangs under node k-1, and the first node gets -1, so it stands at the top.
        node.parent = std::ptrdiff_t(k) - 1;
        chain.nodes.push_back(node);
    }
    // serialize builds the file from the document, so the reader is given bytes that
    // WriteTreeListFile did not make.
    put("chain.dat", treelist::serialize(chain));
    GridModel grid(1);
    ASSERT_TRUE(ReadTreeListFile(grid, path("chain.dat")).ok());
    const std::vector<RowHandle> rows = grid.flatRows();
    ASSERT_EQ(rows.size(), depth);
    EXPECT_EQ(grid.cell(rows.back(), 0), std::to_string(depth - 1));
    WriteTreeListFile(grid, path("again.dat"));
    EXPECT_EQ(files::readFile(path("again.dat")), files::readFile(path("chain.dat")));
    grid.deleteRow(rows.front());
    // Deleting the top row takes every row below it, so the handle of the deepest row no longer
    // exists.
    EXPECT_FALSE(rows.back().exists());
}

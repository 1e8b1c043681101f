/*
 * Tests core::GridModel, a tree of string rows behind Qt item views. RowHandle values name rows
 * and stop existing once their row is removed, replaced or its grid destroyed. Rows keep an order
 * and parent links. Each column kind gives its own roles: check boxes, icon bytes, and text stored
 * as GBK but shown as Unicode. Equal icon bytes share one copy. dataChanged goes out at once, or
 * once per parent when a GridUpdate scope ends. Most tests build the grid through CheckedGrid.
 */
#include "client/core/gridmodel.h"
#include "common/gbk.h"

#include <QAbstractItemModelTester>
#include <QSize>

#include <gtest/gtest.h>

#include <memory>

using core::GridModel;
using core::RowHandle;

namespace {

// Every change is checked against the item-model rules views rely on; a breach aborts the test.
struct CheckedGrid {
    // The tester is built after the grid and attached to it, so each later change is checked.
    // Fatal mode aborts at the first breach.
    explicit CheckedGrid(int columns)
        : grid(columns)
        , tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
    }
    // grid is declared before tester, so it is built first and destroyed last, outliving the
    // tester that watches it.
    GridModel grid;
    QAbstractItemModelTester tester;
};

} // namespace

TEST(GridModel, HandlesReportRowsThatAreGone)
{
    CheckedGrid checked(2);
    GridModel &grid = checked.grid;
    const RowHandle parent = grid.appendRow({"parent"});
    const RowHandle child = grid.appendRow({"child"}, parent);
    const RowHandle grandchild = grid.appendRow({"grandchild"}, child);
    const RowHandle sibling = grid.appendRow({"sibling"});
    EXPECT_TRUE(grandchild.exists());

    // Deleting the parent removes its whole subtree. The loop then checks every call on the three
    // removed handles.
    EXPECT_TRUE(grid.deleteRow(parent));
    for (const RowHandle &gone : {parent, child, grandchild}) {
        EXPECT_FALSE(gone.exists());
        EXPECT_FALSE(grid.contains(gone));
        EXPECT_FALSE(grid.setCell(gone, 0, "late worker step")) << "a hand-off for a removed row does nothing";
        EXPECT_EQ(grid.cell(gone, 0), "");
        // Appending under a removed row adds nothing, not even a top-level row, and returns a
        // handle that does not exist.
        EXPECT_FALSE(grid.appendRow({"orphan"}, gone).exists());
        EXPECT_FALSE(grid.deleteRow(gone));
    }
    EXPECT_EQ(grid.childCount(), 1);
    EXPECT_EQ(grid.positionOf(sibling), 0);

    GridModel other(2);
    EXPECT_FALSE(other.contains(sibling));
    // A handle is tied to the grid that made it, so another grid with a row at the same place
    // still refuses it.
    EXPECT_FALSE(other.setCell(sibling, 0, "x")) << "a handle works only with its own grid";

    // Replacing the rows, even with none, ends every earlier handle.
    grid.replaceRows({});
    EXPECT_FALSE(sibling.exists());

    auto shortLived = std::make_unique<GridModel>(1);
    const RowHandle orphaned = shortLived->appendRow({"x"});
    // The handle outlives its grid and must report it is gone rather than reach freed rows.
    shortLived.reset();
    EXPECT_FALSE(orphaned.exists());
}

TEST(GridModel, HandleToARowBeingRemovedIsGoneWhenViewsHearOfIt)
{
    GridModel grid(1);
    const RowHandle row = grid.appendRow({"a"});
    bool existsWhenSignalled = true;
    // The check runs inside rowsRemoved, so the handle must already be gone before views are told
    // of the removal.
    QObject::connect(&grid, &GridModel::rowsRemoved, [&] { existsWhenSignalled = row.exists(); });
    grid.clear();
    EXPECT_FALSE(existsWhenSignalled);
}

TEST(GridModel, TreeOrderAndStructure)
{
    CheckedGrid checked(1);
    GridModel &grid = checked.grid;
    const RowHandle b = grid.appendRow({"b"});
    // a is inserted before b, and b1 before b2 under b. The flat order is parents before their
    // children: a, b, b1, b2, b2x, c.
    const RowHandle a = grid.insertRowAt(0, {"a"});
    const RowHandle b2 = grid.appendRow({"b2"}, b);
    grid.insertRowAt(0, {"b1"}, b);
    grid.appendRow({"b2x"}, b2);
    grid.appendRow({"c"});

    std::vector<std::string> flat;
    for (const RowHandle &row : grid.flatRows())
        flat.push_back(grid.cell(row, 0));
    EXPECT_EQ(flat, (std::vector<std::string> {"a", "b", "b1", "b2", "b2x", "c"}));
    EXPECT_EQ(grid.parentOf(b2), b);
    EXPECT_EQ(grid.parentOf(a), RowHandle());
    // The child of b2 is b2x, which sits at depth 2 counting top-level rows as 0.
    EXPECT_EQ(grid.depthOf(grid.childAt(0, b2)), 2);
    EXPECT_EQ(grid.children(b).size(), 2u);
    // indexOf and rowOf must map a handle to a model index and back to the same handle.
    EXPECT_EQ(grid.rowOf(grid.indexOf(b2)), b2);
    EXPECT_EQ(grid.rowCount(grid.indexOf(b)), 2);

    core::GridRow top, tooDeep;
    tooDeep.depth = 2;
    // A row two levels below the row before it has no parent, so the whole list is refused with
    // invalid_argument.
    EXPECT_THROW(grid.replaceRows({top, tooDeep}), std::invalid_argument);
    EXPECT_EQ(grid.flatRows().size(), 6u) << "a refused replacement keeps the rows";
}

TEST(GridModel, RolesByColumnKind)
{
    CheckedGrid checked(4);
    GridModel &grid = checked.grid;
    grid.setColumnKind(0, GridModel::ColumnKind::CheckBox);
    grid.setColumnKind(2, GridModel::ColumnKind::Icon);
    grid.setColumnCaption(1, gbk::literal("试题名称"));
    const std::string icon("\0\0\1\0icon", 8);
    // Column 0 is a check box holding "False", and column 2 holds bytes that begin like an ICO
    // file.
    const RowHandle row = grid.appendRow({"False", gbk::literal("数学"), icon, ""});
    grid.setRowHeight(row, 40);
    const auto at = [&](int column) { return grid.indexOf(row, column); };

    EXPECT_EQ(grid.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("试题名称"));
    EXPECT_EQ(at(1).data().toString(), QString::fromUtf8("数学"));
    // RawBytesRole returns the stored GBK bytes without decoding.
    EXPECT_EQ(at(1).data(GridModel::RawBytesRole).toByteArray(), QByteArray(gbk::literal("数学").c_str()));
    EXPECT_FALSE(at(2).data().isValid()) << "icon bytes are not text";
    EXPECT_EQ(at(2).data(GridModel::IconBytesRole).toByteArray(), QByteArray(icon.data(), qsizetype(icon.size())));
    EXPECT_EQ(at(1).data(Qt::SizeHintRole).toSize().height(), 40);

    EXPECT_EQ(at(0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(grid.flags(at(0)) & Qt::ItemIsUserCheckable);
    // Setting the check state writes "True" into the cell's text, the same form "False" was given
    // in.
    EXPECT_TRUE(grid.setData(at(0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(grid.cell(row, 0), "True");
    EXPECT_EQ(at(0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // Text set as a QString is stored back as GBK bytes.
    EXPECT_TRUE(grid.setData(at(3), QString::fromUtf8("已完成")));
    EXPECT_EQ(grid.cell(row, 3), gbk::literal("已完成"));
}

TEST(GridModel, OnlyTextColumnsMarkedEditableCanBeEditedInPlace)
{
    GridModel grid(3);
    grid.setColumnKind(0, GridModel::ColumnKind::CheckBox);
    grid.setColumnEditable(0, true);
    grid.setColumnEditable(2, true);
    const RowHandle row = grid.appendRow({"False", "name", "1 KB"});
    // Column 0 is marked editable but holds check boxes, and column 1 was never marked. Only
    // column 2 may be edited in place.
    const bool editable[] = {false, false, true};
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(bool(grid.flags(grid.indexOf(row, column)) & Qt::ItemIsEditable), editable[column]) << column;
}

TEST(GridModel, RowsHoldingTheSameIconShareOneCopyOfIt)
{
    CheckedGrid checked(3);
    GridModel &grid = checked.grid;
    grid.setColumnKind(1, GridModel::ColumnKind::Icon);
    const std::string icon(1000, 'i');
    const std::string other(1000, 'o');
    // Column 2 is not an icon column, yet cells still returns its bytes as given.
    const RowHandle first = grid.appendRow({"a", icon, icon});
    const RowHandle second = grid.insertRowAt(0, {"b", icon});
    const RowHandle third = grid.appendRow({"c"}, first);
    grid.setCell(third, 1, icon);
    const RowHandle fourth = grid.appendRow({"d", other});
    const auto bytesOf = [&](const RowHandle &row, int column) {
        return grid.indexOf(row, column).data(GridModel::IconBytesRole).toByteArray();
    };
    const QByteArray firstIcon = bytesOf(first, 1);
    // The tests compare data pointers, not contents: the same pointer means one shared buffer and
    // no copy.
    const char *const shared = firstIcon.constData();
    EXPECT_EQ(firstIcon, QByteArray::fromStdString(icon));
    EXPECT_EQ(bytesOf(second, 1).constData(), shared);
    EXPECT_EQ(bytesOf(third, 1).constData(), shared);
    EXPECT_NE(bytesOf(fourth, 1).constData(), shared);
    EXPECT_EQ(bytesOf(fourth, 1), QByteArray::fromStdString(other));
    EXPECT_EQ(grid.cell(third, 1), icon);
    EXPECT_EQ(grid.cells(first), (std::vector<std::string> {"a", icon, icon}));

    std::vector<core::GridRow> rows = grid.snapshotRows();
    rows.push_back(rows.front());
    // Rows copied out by snapshotRows and put back keep sharing: the duplicated first row's icon
    // uses the same buffer as the original.
    grid.replaceRows(rows);
    const std::vector<RowHandle> all = grid.flatRows();
    ASSERT_EQ(all.size(), 5u);
    const QByteArray copiedIcon = bytesOf(all.back(), 1);
    EXPECT_EQ(copiedIcon.constData(), bytesOf(all.front(), 1).constData());
    EXPECT_EQ(grid.snapshotRows()[4].cells, rows[4].cells);
}

TEST(GridModel, SignalsCellChangesAtOnceOrOncePerParentInAnUpdate)
{
    CheckedGrid checked(3);
    GridModel &grid = checked.grid;
    const RowHandle first = grid.appendRow({"a"});
    const RowHandle second = grid.appendRow({"b"});
    const RowHandle child = grid.appendRow({"c"}, first);
    std::vector<std::pair<QModelIndex, QModelIndex>> changes;
    QObject::connect(&grid, &GridModel::dataChanged,
        [&](const QModelIndex &from, const QModelIndex &to) { changes.emplace_back(from, to); });

    // Outside an update, each changed cell is signalled at once as a single-cell range.
    grid.setCell(second, 2, "x");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, grid.indexOf(second, 2));
    grid.setCell(second, 2, "x");
    EXPECT_EQ(changes.size(), 1u) << "an unchanged value is not signalled";

    changes.clear();
    {
        // While update lives no dataChanged is sent. When it is destroyed, one range goes out per
        // parent whose cells changed: here the top level and the children of the first row.
        core::GridUpdate update(grid);
        grid.setCell(first, 0, "1");
        grid.setCell(second, 1, "2");
        grid.setCell(child, 1, "3");
        grid.appendRow({"d"});
        EXPECT_TRUE(changes.empty());
    }
    ASSERT_EQ(changes.size(), 2u) << "one signal for the top level, one for the children of the first row";
    EXPECT_EQ(changes[0].first, grid.index(0, 0));
    EXPECT_EQ(changes[0].second, grid.index(2, 2));
    EXPECT_EQ(changes[1].first.parent(), grid.indexOf(first));
}

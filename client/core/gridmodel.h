// The data of every list of the client: rows of GBK text cells addressed by column index in data
// order, child rows to any depth, and the view state a tree-list file carries. Qt item views show
// it directly. Used on the GUI thread only; a RowHandle may be passed to other threads and back.
#pragma once

#include "formats/treelistformat.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace core {

class GridModel;

namespace grid_detail {
struct Node;
// A cell's bytes: the row's own, or in an icon column the one copy the grid shares among every
// row showing that icon, so that a list of many rows holds each icon image once.
using Cell = std::variant<std::string, QByteArray>;
} // namespace grid_detail

// Names one row for as long as it is in its grid. Copying is safe on any thread; asking
// whether the row still exists, and every use through the grid, belongs to the GUI thread.
class RowHandle {
public:
    RowHandle() = default;

    // False once the row, or one of its ancestors, was removed or its grid destroyed.
    bool exists() const;

    friend bool operator==(const RowHandle &a, const RowHandle &b)
    {
        return !a.m_node.owner_before(b.m_node) && !b.m_node.owner_before(a.m_node);
    }

private:
    friend class GridModel;
    explicit RowHandle(std::weak_ptr<grid_detail::Node> node)
        : m_node(std::move(node))
    {
    }
    std::weak_ptr<grid_detail::Node> m_node;
};

// One row with everything a tree-list file keeps of it; a list of these in flat order (each
// parent before its children) describes a whole grid.
using GridRow = treelist::Row;

class GridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        RawBytesRole = Qt::UserRole + 1, // QByteArray: the cell's bytes as stored, any column
        IconBytesRole, // QByteArray: the ICO bytes of an icon column's cell; rows
                       // holding the same icon give one shared copy
    };

    enum class ColumnKind {
        Text, // shown as GBK text
        CheckBox, // "True"/"False", shown and set through Qt::CheckStateRole
        Icon, // ICO bytes, drawn by the view from IconBytesRole
    };

    explicit GridModel(int columnCount, QObject *parent = nullptr);
    ~GridModel() override;

    int columns() const { return m_columnCount; }
    void setColumnKind(int column, ColumnKind kind);
    ColumnKind columnKind(int column) const;
    void setColumnCaption(int column, std::string caption);
    // A text column the user may change in place; no column is, unless set.
    void setColumnEditable(int column, bool editable);

    // Rows. A default RowHandle as parent means the top level. Cells beyond the column count are dropped.
    RowHandle appendRow(std::vector<std::string> cells = {}, const RowHandle &parent = {});
    RowHandle insertRowAt(int position, std::vector<std::string> cells = {}, const RowHandle &parent = {});
    // Removes the row with its children; false when the row is not in this grid.
    bool deleteRow(const RowHandle &row);
    void clear();

    // Whether the row is in this grid.
    bool contains(const RowHandle &row) const;
    int childCount(const RowHandle &parent = {}) const;
    RowHandle childAt(int position, const RowHandle &parent = {}) const;
    std::vector<RowHandle> children(const RowHandle &parent = {}) const;
    RowHandle parentOf(const RowHandle &row) const;
    // Position among its siblings; -1 when the row is not in this grid.
    int positionOf(const RowHandle &row) const;
    // 0 for a top-level row; -1 when the row is not in this grid.
    int depthOf(const RowHandle &row) const;
    // Every row, each parent before its children, siblings in order.
    std::vector<RowHandle> flatRows() const;

    // Every row with its cells and view state, in flat order.
    std::vector<GridRow> snapshotRows() const;
    // Replaces all rows at once (one model reset). Throws std::invalid_argument, leaving the
    // grid as it was, when a depth does not follow from the rows before it.
    void replaceRows(std::vector<GridRow> rows);

    // Cells. A row that is gone reads as empty and ignores writes, so a late hand-off from a
    // worker does nothing; set* return false then.
    std::string cell(const RowHandle &row, int column) const;
    std::vector<std::string> cells(const RowHandle &row) const;
    bool setCell(const RowHandle &row, int column, std::string value);

    // View state kept for the file: custom height, state mask, node check state, root state mask.
    std::optional<std::uint32_t> rowHeight(const RowHandle &row) const;
    bool setRowHeight(const RowHandle &row, std::optional<std::uint32_t> height);
    std::uint16_t stateMask(const RowHandle &row) const;
    bool setStateMask(const RowHandle &row, std::uint16_t mask);
    std::optional<std::uint8_t> checkState(const RowHandle &row) const;
    bool setCheckState(const RowHandle &row, std::optional<std::uint8_t> state);
    std::uint16_t rootStateMask() const { return m_rootStateMask; }
    void setRootStateMask(std::uint16_t mask) { m_rootStateMask = mask; }

    // Bracket for filling or changing many rows. Row insertions and removals are signalled at
    // once; cell changes inside are gathered and signalled once per parent at the outermost end.
    void beginUpdate();
    void endUpdate();

    RowHandle rowOf(const QModelIndex &index) const;
    QModelIndex indexOf(const RowHandle &row, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

private:
    using Node = grid_detail::Node;

    template <typename Visit> void visitRows(Visit &&visit) const; // every row with its depth, in flat order
    Node *nodeOf(const RowHandle &row) const;
    Node *nodeOrRoot(const RowHandle &parent) const;
    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOfNode(const Node *node, int column = 0) const;
    RowHandle insertChild(Node *parent, int position, std::vector<std::string> cells);
    void cellsChanged(Node *node, int firstColumn, int lastColumn);
    // A cell of the column; an icon is shared with the rows that hold the same bytes.
    grid_detail::Cell toCell(int column, std::string bytes);
    // Cells of a new row, cut to the column count.
    std::vector<grid_detail::Cell> toCells(std::vector<std::string> cells);

    int m_columnCount;
    std::vector<ColumnKind> m_kinds;
    std::vector<bool> m_editable;
    std::vector<std::string> m_captions;
    std::shared_ptr<Node> m_root;
    std::uint16_t m_rootStateMask = treelist::kPlainMask;
    int m_updateDepth = 0;
    std::vector<std::weak_ptr<Node>> m_changedParents;
    QSet<QByteArray> m_sharedIcons; // every distinct icon the rows hold, once
};

// Keeps a grid inside beginUpdate/endUpdate for a scope, also when an exception leaves it.
class GridUpdate {
public:
    explicit GridUpdate(GridModel &grid)
        : m_grid(grid)
    {
        m_grid.beginUpdate();
    }
    ~GridUpdate() { m_grid.endUpdate(); }
    GridUpdate(const GridUpdate &) = delete;
    GridUpdate &operator=(const GridUpdate &) = delete;

private:
    GridModel &m_grid;
};

} // namespace core

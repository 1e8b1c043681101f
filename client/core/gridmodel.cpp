/*
 * Keeps a tree of rows for Qt item views, each row a Node holding its cells as GBK bytes; icon
 * cells share one QByteArray for each distinct icon through m_sharedIcons. Callers hold
 * RowHandles, which are weak pointers to nodes. A node's owner is cleared when its row is removed
 * or replaced, so a stale handle resolves to null in nodeOf. Model indices carry a raw Node
 * pointer, and renumber keeps each node's position equal to its index among its siblings, so
 * indexOfNode builds an index without searching. Between beginUpdate and endUpdate, cell changes
 * are gathered by parent and emitted as one dataChanged per parent.
 */
#include "client/core/gridmodel.h"

#include "common/gbk.h"

#include <QSize>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <variant>

namespace core {

namespace grid_detail {

struct Node {
    GridModel *owner = nullptr; // the grid holding the row; null once the row was removed
    Node *parent = nullptr;
    int position = 0; // among the parent's children
    std::vector<Cell> cells; // may be shorter than the column count: the rest are empty
    std::vector<std::shared_ptr<Node>> children;
    std::uint16_t stateMask = treelist::kPlainMask;
    std::optional<std::uint8_t> checkState;
    std::optional<std::uint32_t> height;

    Node() = default;
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // Tears a subtree down with a work list instead of recursion, so any depth is safe.
    ~Node()
    {
        // Each node's children are moved into the list before that node is dropped, so every node
        // reaches zero references with no children left and its own destructor has nothing to tear
        // down.
        std::vector<std::shared_ptr<Node>> pending = std::move(children);
        while (!pending.empty()) {
            std::shared_ptr<Node> node = std::move(pending.back());
            pending.pop_back();
            node->parent = nullptr;
            for (auto &child : node->children)
                pending.push_back(std::move(child));
            node->children.clear();
        }
    }
};

} // namespace grid_detail

namespace {

using grid_detail::Node;

using grid_detail::Cell;

std::string_view cellOf(const Node &node, int column)
{
    // Columns past the stored cells read as empty, which is what lets a row's cells vector be
    // shorter than the column count.
    if (size_t(column) >= node.cells.size())
        return {};
    // Whichever alternative the cell holds, it is read as a view of its bytes; the view is only
    // valid while the cell is unchanged.
    return std::visit([](const auto &bytes) { return std::string_view(bytes.data(), size_t(bytes.size())); },
        node.cells[size_t(column)]);
}

void renumber(Node &parent, int from)
{
    // Every position from the changed one on is rewritten, so positions equal indices after each
    // insert or erase.
    for (size_t k = size_t(from); k < parent.children.size(); ++k)
        parent.children[k]->position = int(k);
}

// Marks a removed subtree so that handles to any of its rows report it gone at once.
void release(Node &top)
{
    std::vector<Node *> pending {&top};
    while (!pending.empty()) {
        Node *node = pending.back();
        pending.pop_back();
        // Only owner is cleared; the links inside the subtree stay until its nodes are destroyed.
        node->owner = nullptr;
        for (const auto &child : node->children)
            pending.push_back(child.get());
    }
}

const std::shared_ptr<Node> &sharedOf(const Node &node, const std::shared_ptr<Node> &root)
{
    // A node's own shared pointer is taken from its parent's children at its position, or is the
    // root when it has no parent; this depends on positions being current.
    return node.parent ? node.parent->children[size_t(node.position)] : root;
}

} // namespace

bool RowHandle::exists() const
{
    const auto node = m_node.lock();
    // A handle is live only while its node exists and still belongs to a grid.
    return node && node->owner;
}

GridModel::GridModel(int columnCount, QObject *parent)
    : QAbstractItemModel(parent)
    , m_columnCount(std::max(columnCount, 0))
    , m_kinds(size_t(m_columnCount), ColumnKind::Text)
    , m_editable(size_t(m_columnCount), false)
    , m_captions(size_t(m_columnCount))
    , m_root(std::make_shared<Node>())
{
    // The root belongs to this grid so that nodeOrRoot and nodeOf accept it as a parent.
    m_root->owner = this;
}

GridModel::~GridModel() = default;

void GridModel::setColumnKind(int column, ColumnKind kind)
{
    if (column >= 0 && column < m_columnCount)
        m_kinds[size_t(column)] = kind;
}

void GridModel::setColumnEditable(int column, bool editable)
{
    if (column >= 0 && column < m_columnCount)
        m_editable[size_t(column)] = editable;
}

GridModel::ColumnKind GridModel::columnKind(int column) const
{
    return column >= 0 && column < m_columnCount ? m_kinds[size_t(column)] : ColumnKind::Text;
}

void GridModel::setColumnCaption(int column, std::string caption)
{
    if (column < 0 || column >= m_columnCount)
        return;
    m_captions[size_t(column)] = std::move(caption);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

RowHandle GridModel::appendRow(std::vector<std::string> cells, const RowHandle &parent)
{
    Node *parentNode = nodeOrRoot(parent);
    // The empty handle stands for the root; a handle to a removed row adds nothing and returns the
    // empty handle.
    if (!parentNode)
        return {};
    return insertChild(parentNode, int(parentNode->children.size()), std::move(cells));
}

RowHandle GridModel::insertRowAt(int position, std::vector<std::string> cells, const RowHandle &parent)
{
    Node *parentNode = nodeOrRoot(parent);
    if (!parentNode)
        return {};
    // Out-of-range positions are clamped: -3 inserts first, and a position past the end appends.
    position = std::clamp(position, 0, int(parentNode->children.size()));
    return insertChild(parentNode, position, std::move(cells));
}

RowHandle GridModel::insertChild(Node *parent, int position, std::vector<std::string> cells)
{
    auto node = std::make_shared<Node>();
    node->owner = this;
    node->parent = parent;
    node->cells = toCells(std::move(cells));
    // The node is fully built before beginInsertRows and inserted between begin and end, as Qt's
    // model rules require.
    beginInsertRows(indexOfNode(parent), position, position);
    parent->children.insert(parent->children.begin() + position, node);
    renumber(*parent, position);
    endInsertRows();
    return RowHandle(node);
}

bool GridModel::deleteRow(const RowHandle &row)
{
    Node *node = nodeOf(row);
    // A top-level row's parent is the root, whose index is invalid, and removeRows reads an
    // invalid parent as the root.
    return node && removeRows(node->position, 1, indexOfNode(node->parent));
}

void GridModel::clear()
{
    if (!m_root->children.empty())
        removeRows(0, int(m_root->children.size()));
    m_sharedIcons.clear();
}

grid_detail::Cell GridModel::toCell(int column, std::string bytes)
{
    // Only non-empty icon cells are shared; every other cell keeps its own string.
    if (columnKind(column) != ColumnKind::Icon || bytes.empty())
        return bytes;
    // fromRawData lets the lookup run without copying the bytes. Only a new icon is copied into
    // the set, and the cell takes the set's copy, so equal icons share one buffer.
    const auto found = m_sharedIcons.constFind(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    if (found != m_sharedIcons.constEnd())
        return *found;
    return *m_sharedIcons.insert(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::vector<grid_detail::Cell> GridModel::toCells(std::vector<std::string> cells)
{
    // Cells beyond the column count are dropped; a shorter list is kept as given.
    cells.resize(std::min(cells.size(), size_t(m_columnCount)));
    std::vector<Cell> converted;
    converted.reserve(cells.size());
    for (std::string &bytes : cells)
        converted.push_back(toCell(int(converted.size()), std::move(bytes)));
    return converted;
}

bool GridModel::removeRows(int row, int count, const QModelIndex &parent)
{
    Node *parentNode = parent.isValid() ? nodeOf(parent) : m_root.get();
    // Fails for an unknown parent, a count below 1, or a range past the end: removing 2 rows
    // starting at row 3 of 4 children fails.
    if (!parentNode || row < 0 || count <= 0 || row + count > int(parentNode->children.size()))
        return false;
    beginRemoveRows(indexOfNode(parentNode), row, row + count - 1);
    const auto first = parentNode->children.begin() + row;
    // The removed nodes are moved out first, so they stay alive until endRemoveRows has told the
    // views.
    std::vector<std::shared_ptr<Node>> removed(std::make_move_iterator(first), std::make_move_iterator(first + count));
    parentNode->children.erase(first, first + count);
    renumber(*parentNode, row);
    for (const auto &node : removed) {
        // Cutting the parent link and clearing owner across the subtree makes every handle into it
        // report the row as gone.
        node->parent = nullptr;
        release(*node);
    }
    endRemoveRows();
    return true;
}

bool GridModel::contains(const RowHandle &row) const
{
    return nodeOf(row) != nullptr;
}

int GridModel::childCount(const RowHandle &parent) const
{
    const Node *node = nodeOrRoot(parent);
    return node ? int(node->children.size()) : 0;
}

RowHandle GridModel::childAt(int position, const RowHandle &parent) const
{
    const Node *node = nodeOrRoot(parent);
    if (!node || position < 0 || size_t(position) >= node->children.size())
        return {};
    return RowHandle(node->children[size_t(position)]);
}

std::vector<RowHandle> GridModel::children(const RowHandle &parent) const
{
    std::vector<RowHandle> handles;
    if (const Node *node = nodeOrRoot(parent)) {
        for (const auto &child : node->children)
            handles.push_back(RowHandle(child));
    }
    return handles;
}

RowHandle GridModel::parentOf(const RowHandle &row) const
{
    const Node *node = nodeOf(row);
    // Top-level rows give the empty handle, the same one that stands for the root.
    if (!node || node->parent == m_root.get())
        return {};
    return RowHandle(sharedOf(*node->parent, m_root));
}

int GridModel::positionOf(const RowHandle &row) const
{
    const Node *node = nodeOf(row);
    return node ? node->position : -1;
}

int GridModel::depthOf(const RowHandle &row) const
{
    const Node *node = nodeOf(row);
    if (!node)
        return -1;
    int depth = 0;
    // Counts the ancestors below the root: a top-level row is 0 and its child is 1.
    for (const Node *up = node->parent; up != m_root.get(); up = up->parent)
        ++depth;
    return depth;
}

// Visits depth-first in display order, each node with its depth. Children are pushed in reverse so
// the first child is popped first, and the work list keeps deep trees off the call stack.
template <typename Visit> void GridModel::visitRows(Visit &&visit) const
{
    struct Pending {
        const std::shared_ptr<Node> *node;
        int depth;
    };
    std::vector<Pending> pending;
    const auto pushChildren = [&pending](const Node &parent, int depth) {
        for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it)
            pending.push_back({&*it, depth});
    };
    pushChildren(*m_root, 0);
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        visit(*node, depth);
        pushChildren(**node, depth + 1);
    }
}

std::vector<RowHandle> GridModel::flatRows() const
{
    std::vector<RowHandle> rows;
    visitRows([&rows](const std::shared_ptr<Node> &node, int) { rows.push_back(RowHandle(node)); });
    return rows;
}

std::string GridModel::cell(const RowHandle &row, int column) const
{
    const Node *node = nodeOf(row);
    return node ? std::string(cellOf(*node, column)) : std::string();
}

std::vector<std::string> GridModel::cells(const RowHandle &row) const
{
    const Node *node = nodeOf(row);
    if (!node)
        return {};
    std::vector<std::string> all;
    for (int column = 0; column < m_columnCount; ++column)
        all.emplace_back(cellOf(*node, column));
    return all;
}

bool GridModel::setCell(const RowHandle &row, int column, std::string value)
{
    Node *node = nodeOf(row);
    if (!node || column < 0 || column >= m_columnCount)
        return false;
    // Writing the same bytes succeeds without a change signal.
    if (cellOf(*node, column) == value)
        return true;
    // A short cells vector is extended to reach this column, with empty cells in the gap.
    if (size_t(column) >= node->cells.size())
        node->cells.resize(size_t(column) + 1);
    node->cells[size_t(column)] = toCell(column, std::move(value));
    cellsChanged(node, column, column);
    return true;
}

std::optional<std::uint32_t> GridModel::rowHeight(const RowHandle &row) const
{
    const Node *node = nodeOf(row);
    return node ? node->height : std::nullopt;
}

bool GridModel::setRowHeight(const RowHandle &row, std::optional<std::uint32_t> height)
{
    Node *node = nodeOf(row);
    if (!node)
        return false;
    node->height = height;
    // A height change is reported across the whole row so the view reads the new size hint.
    if (m_columnCount > 0)
        cellsChanged(node, 0, m_columnCount - 1);
    return true;
}

std::uint16_t GridModel::stateMask(const RowHandle &row) const
{
    const Node *node = nodeOf(row);
    return node ? node->stateMask : treelist::kPlainMask;
}

bool GridModel::setStateMask(const RowHandle &row, std::uint16_t mask)
{
    Node *node = nodeOf(row);
    // The state mask and the check state are stored without any change signal.
    if (node)
        node->stateMask = mask;
    return node != nullptr;
}

std::optional<std::uint8_t> GridModel::checkState(const RowHandle &row) const
{
    const Node *node = nodeOf(row);
    return node ? node->checkState : std::nullopt;
}

bool GridModel::setCheckState(const RowHandle &row, std::optional<std::uint8_t> state)
{
    Node *node = nodeOf(row);
    if (node)
        node->checkState = state;
    return node != nullptr;
}

void GridModel::beginUpdate()
{
    ++m_updateDepth;
}

void GridModel::endUpdate()
{
    // An endUpdate with no matching begin is ignored, and nested updates flush only at the
    // outermost end.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    // The list is moved out and cleared before any signal, so it starts empty for the next update.
    const std::vector<std::weak_ptr<Node>> changed = std::move(m_changedParents);
    m_changedParents.clear();
    for (const auto &weak : changed) {
        const auto parent = weak.lock();
        // Parents that were removed meanwhile, or have no children left, are skipped. Each
        // remaining parent gets one signal covering all its rows and columns, which can be wider
        // than the cells that changed.
        if (!parent || parent->owner != this || parent->children.empty() || m_columnCount == 0)
            continue;
        const QModelIndex parentIndex = indexOfNode(parent.get());
        emit dataChanged(
            index(0, 0, parentIndex), index(int(parent->children.size()) - 1, m_columnCount - 1, parentIndex));
    }
}

void GridModel::cellsChanged(Node *node, int firstColumn, int lastColumn)
{
    if (m_updateDepth == 0) {
        emit dataChanged(indexOfNode(node, firstColumn), indexOfNode(node, lastColumn));
        return;
    }
    // A parent is recorded once however many of its cells change; its shared pointer is needed to
    // keep it weakly.
    const std::shared_ptr<Node> &parent = sharedOf(*node->parent, m_root);
    const bool known = std::any_of(m_changedParents.begin(), m_changedParents.end(),
        [&](const std::weak_ptr<Node> &seen) { return seen.lock() == parent; });
    if (!known)
        m_changedParents.push_back(parent);
}

std::vector<GridRow> GridModel::snapshotRows() const
{
    std::vector<GridRow> rows;
    visitRows([&rows](const std::shared_ptr<Node> &node, int depth) {
        std::vector<std::string> cells;
        for (size_t column = 0; column < node->cells.size(); ++column)
            cells.emplace_back(cellOf(*node, int(column)));
        // Only stored cells are copied, so short rows stay short in the snapshot.
        rows.push_back({depth, std::move(cells), node->stateMask, node->checkState, node->height});
    });
    return rows;
}

void GridModel::replaceRows(std::vector<GridRow> rows)
{
    int previousDepth = -1;
    for (const GridRow &row : rows) {
        // Depths must start at 0 and grow by at most one from row to row: 0, 1, 1, 0, 2 fails at
        // the 2. The check runs before the reset, so a bad list leaves the model untouched.
        if (row.depth < 0 || row.depth > previousDepth + 1)
            throw std::invalid_argument(
                "row depth " + std::to_string(row.depth) + " follows a row of depth " + std::to_string(previousDepth));
        previousDepth = row.depth;
    }
    beginResetModel();
    // Icons are cleared before the new rows' cells are converted, so the set holds only what the
    // new rows share.
    m_sharedIcons.clear();
    auto fresh = std::make_shared<Node>();
    fresh->owner = this;
    std::vector<Node *> openParents {fresh.get()}; // openParents[d] takes the rows of depth d
    for (GridRow &row : rows) {
        // After each row, openParents[d + 1] is that row, and resize cuts the list back when the
        // depth falls: depths 0, 1, 0 take the root, then the first row, then the root again.
        openParents.resize(size_t(row.depth) + 1);
        Node *parent = openParents.back();
        auto node = std::make_shared<Node>();
        node->owner = this;
        node->parent = parent;
        node->position = int(parent->children.size());
        node->cells = toCells(std::move(row.cells));
        node->stateMask = row.stateMask;
        node->checkState = row.checkState;
        node->height = row.height;
        parent->children.push_back(node);
        openParents.push_back(node.get());
    }
    // The old tree's rows are marked gone before the old root is dropped, so old handles resolve
    // to null.
    release(*m_root);
    m_root = std::move(fresh);
    endResetModel();
}

RowHandle GridModel::rowOf(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    // The handle is made from the node's shared pointer, found through its parent's children.
    return node ? RowHandle(sharedOf(*node, m_root)) : RowHandle();
}

QModelIndex GridModel::indexOf(const RowHandle &row, int column) const
{
    const Node *node = nodeOf(row);
    if (!node || column < 0 || column >= m_columnCount)
        return {};
    return indexOfNode(node, column);
}

GridModel::Node *GridModel::nodeOf(const RowHandle &row) const
{
    const auto node = row.m_node.lock();
    return node && node->owner == this ? node.get() : nullptr;
}

GridModel::Node *GridModel::nodeOrRoot(const RowHandle &parent) const
{
    // The default handle stands for the root; any other handle must still be live in this grid.
    return parent == RowHandle() ? m_root.get() : nodeOf(parent);
}

GridModel::Node *GridModel::nodeOf(const QModelIndex &index) const
{
    // Indices from other models are rejected; otherwise the pointer is taken as stored.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node *>(index.internalPointer());
}

QModelIndex GridModel::indexOfNode(const Node *node, int column) const
{
    // The root is the invisible parent of the top-level rows and has no index.
    if (node == m_root.get())
        return {};
    return createIndex(node->position, column, node);
}

QModelIndex GridModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 has children, as Qt's tree views expect.
    if (parent.column() > 0)
        return {};
    const Node *parentNode = parent.isValid() ? nodeOf(parent) : m_root.get();
    if (!parentNode || row < 0 || size_t(row) >= parentNode->children.size() || column < 0 || column >= m_columnCount)
        return {};
    return createIndex(row, column, parentNode->children[size_t(row)].get());
}

QModelIndex GridModel::parent(const QModelIndex &child) const
{
    const Node *node = nodeOf(child);
    // For a top-level node the parent is the root, and indexOfNode gives it an invalid index.
    if (!node || !node->parent)
        return {};
    return indexOfNode(node->parent);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node *node = parent.isValid() ? nodeOf(parent) : m_root.get();
    return node ? int(node->children.size()) : 0;
}

int GridModel::columnCount(const QModelIndex &) const
{
    return m_columnCount;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    const Node *node = nodeOf(index);
    if (!node)
        return {};
    const std::string_view bytes = cellOf(*node, index.column());
    const ColumnKind kind = columnKind(index.column());
    const auto byteArray = [&] {
        const size_t column = size_t(index.column());
        // A shared icon cell returns its shared array without copying the bytes; any other cell
        // copies its bytes.
        const QByteArray *shared =
            column < node->cells.size() ? std::get_if<QByteArray>(&node->cells[column]) : nullptr;
        return shared ? *shared : QByteArray(bytes.data(), qsizetype(bytes.size()));
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Only text columns show text, decoded from GBK.
        return kind == ColumnKind::Text ? QVariant(gbk::toQString(bytes)) : QVariant();
    case Qt::CheckStateRole:
        // A checkbox cell holding "True" is checked; any other bytes read as unchecked.
        return kind == ColumnKind::CheckBox ? QVariant(bytes == "True" ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::SizeHintRole:
        // The height is clamped to INT_MAX for QSize, and a width of -1 leaves the width to the
        // view.
        return node->height ? QVariant(QSize(-1, int(std::min<std::uint32_t>(*node->height, INT_MAX)))) : QVariant();
    case RawBytesRole:
        return byteArray();
    case IconBytesRole:
        return kind == ColumnKind::Icon ? QVariant(byteArray()) : QVariant();
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // An index from another model gives an empty handle, and setCell then fails.
    const RowHandle row = rowOf(index);
    const ColumnKind kind = columnKind(index.column());
    const auto bytes = [&] {
        const QByteArray raw = value.toByteArray();
        return std::string(raw.constData(), size_t(raw.size()));
    };
    if ((role == Qt::EditRole || role == Qt::DisplayRole) && kind == ColumnKind::Text)
        return setCell(row, index.column(), gbk::fromQString(value.toString()));
    if (role == Qt::CheckStateRole && kind == ColumnKind::CheckBox)
        return setCell(row, index.column(), value.toInt() == Qt::Checked ? "True" : "False");
    // RawBytesRole writes bytes into a column of any kind; IconBytesRole writes only into icon
    // columns.
    if (role == RawBytesRole || (role == IconBytesRole && kind == ColumnKind::Icon))
        return setCell(row, index.column(), bytes());
    return false;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!nodeOf(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const ColumnKind kind = columnKind(index.column());
    if (kind == ColumnKind::CheckBox)
        flags |= Qt::ItemIsUserCheckable;
    // Only text columns marked editable can be edited; checkbox columns change through user
    // checking.
    if (kind == ColumnKind::Text && m_editable[size_t(index.column())])
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columnCount)
        return {};
    // Captions are kept as GBK bytes and decoded here.
    return gbk::toQString(m_captions[size_t(section)]);
}

} // namespace core

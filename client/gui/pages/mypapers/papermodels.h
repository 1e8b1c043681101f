// What the my papers page and its add dialog show of the collection: the papers as a list and the
// categories as a tree. Each row shows one object, which the page asks for by the row; the cells
// are only written from the objects.
#pragma once

#include "client/core/gridmodel.h"
#include "client/core/mypapers/collection.h"

#include <optional>
#include <utility>
#include <vector>

namespace gui {

class PaperListModel : public core::GridModel {
public:
    enum Column {
        kName = 0,
        kSize = 1,
        kPath = 2,
        kChoose = 3, // a check box; no command reads it
        kColumns = 4,
    };

    explicit PaperListModel(QObject *parent = nullptr);

    void show(std::vector<mypapers::Paper> papers);
    void append(const mypapers::Paper &paper);
    void remove(const core::RowHandle &row);
    // The papers shown, top to bottom.
    const std::vector<mypapers::Paper> &papers() const { return m_papers; }
    // The paper a row shows; none for a row of no paper.
    std::optional<mypapers::Paper> paperAt(const core::RowHandle &row) const;

private:
    std::vector<mypapers::Paper> m_papers; // in row order
};

class CategoryTreeModel : public core::GridModel {
public:
    explicit CategoryTreeModel(const QString &caption, QObject *parent = nullptr);

    void show(const std::vector<mypapers::Category> &categories);
    // The category a row shows; none for a row of no category.
    std::optional<mypapers::Category> categoryAt(const core::RowHandle &row) const;

private:
    void appendUnder(const core::RowHandle &parent, const std::vector<mypapers::Category> &categories);

    std::vector<std::pair<core::RowHandle, mypapers::Category>> m_shown;
};

} // namespace gui

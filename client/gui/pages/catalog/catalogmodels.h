// What the catalog page shows of catalog::Catalog: its category tree, each name followed by its
// count ("语文(3)"), and the papers of the list, with their check boxes and icons. Each row
// shows one object of the catalog, which the page asks for by the row; the cells are only
// written from the objects, and a tick set in the view goes to the catalog.
#pragma once

#include "client/core/catalog/catalog.h"
#include "client/core/gridmodel.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gui {

class CatalogCategoryModel : public core::GridModel {
public:
    enum Role {
        CountRole = Qt::UserRole + 100, // qulonglong: the category's count; none before it is known
    };

    CatalogCategoryModel(const catalog::Catalog &catalog, QObject *parent = nullptr);

    // Shows the catalog's tree afresh; runs whenever the catalog reads it.
    void showCategories();
    // The category a row shows; none for a row of no category.
    const catalog::Category *categoryAt(const core::RowHandle &row) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void appendUnder(const core::RowHandle &parent, const std::vector<catalog::Category> &categories);
    void countsChanged();

    const catalog::Catalog &m_catalog;
    std::vector<std::pair<core::RowHandle, const catalog::Category *>> m_shown;
};

class CatalogPaperModel : public core::GridModel {
public:
    // Columns in data order.
    enum Column {
        kChoose = 0, // check box
        kName = 1,
        kSize = 2,
        kRead = 3, // icons
        kDownload = 4,
        kAnswer = 5,
        kColumns = 6,
    };

    // The three small icons of the paper rows, as ICO bytes.
    struct Icons {
        std::string download;
        std::string read;
        std::string answer;
    };

    CatalogPaperModel(catalog::Catalog &catalog, Icons icons, QObject *parent = nullptr);

    // The paper a row shows, by its place in the catalog's list; none for a row of no paper.
    std::optional<std::size_t> paperAt(const core::RowHandle &row) const;

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    void showPapers();
    void showTick(std::size_t paper);

    catalog::Catalog &m_catalog;
    Icons m_icons;
};

} // namespace gui

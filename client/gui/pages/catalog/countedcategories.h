// The category tree as the catalog shows it: each category's name followed by its papers' count,
// "语文(3)". The counts are a field of their own, kept here by category path; the tree's name
// cells stay names.
#pragma once

#include "client/core/gridmodel.h"

#include <QIdentityProxyModel>

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace gui {

class CountedCategories : public QIdentityProxyModel {
    Q_OBJECT
public:
    enum Role {
        CountRole = Qt::UserRole + 100, // int: the category's count; none before it is known
    };

    explicit CountedCategories(core::GridModel &categories, QObject *parent = nullptr);

    void setCount(const core::RowHandle &category, std::size_t count);
    std::optional<std::size_t> count(const core::RowHandle &category) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::optional<std::size_t> countAt(const QModelIndex &sourceIndex) const;

    core::GridModel &m_categories;
    std::map<std::string, std::size_t> m_counts; // by category path
};

} // namespace gui

// The two grids of the catalog: the category tree and the paper list, and how entries become
// paper rows. GUI thread only, like every grid.
#pragma once

#include "gridmodel.h"
#include "scraper.h"

#include <QObject>

#include <string>
#include <vector>

namespace catalog {

// Columns of the paper list in data order.
enum PaperColumn {
    kChoose = 0,   // check box "True"/"False"
    kName = 1,
    kSize = 2,
    kRead = 3,     // icons
    kDownload = 4,
    kAnswer = 5,
    kFullName = 6, // hidden
    kPaperColumns = 7,
};

// Columns of the category tree.
enum CategoryColumn {
    kCategoryName = 0,
    kCategoryPath = 1, // hidden; ends in "/"
    kCategoryColumns = 2,
};

// The three small icons of the paper rows, as ICO bytes.
struct SmallIcons {
    std::string download;
    std::string read;
    std::string answer;
};

core::GridModel *NewPaperList(QObject *parent = nullptr);
core::GridModel *NewCategoryTree(QObject *parent = nullptr);

// Replaces every row of the paper list by one root row per entry, in one update bracket.
void ShowList(const std::vector<TShiTiNode> &entries, core::GridModel &papers, const SmallIcons &icons);

// The category paths of every leaf (a category without children), in flat order.
std::vector<std::string> LeafPaths(const core::GridModel &categories);

} // namespace catalog

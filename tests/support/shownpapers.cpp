/*
 * Reads the catalog view's paper names, one name cell per top-level row, in model order.
 */
#include "tests/support/shownpapers.h"

#include "client/gui/pages/catalog/catalogmodels.h"

std::vector<std::string> ShownNames(const gui::TuFrmShiTi &view)
{
    std::vector<std::string> names;
    for (const core::RowHandle &row : view.papers()->children())
        names.push_back(view.papers()->cell(row, gui::CatalogPaperModel::kName));
    return names;
}

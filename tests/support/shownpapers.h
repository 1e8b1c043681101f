// What the catalog page shows, read the way a test compares it.
#pragma once

#include "client/gui/pages/catalog/frmshiti.h"

#include <string>
#include <vector>

// The names in the catalog's paper list, top to bottom.
std::vector<std::string> ShownNames(const gui::TuFrmShiTi &view);

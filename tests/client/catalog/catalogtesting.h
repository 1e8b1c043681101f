// Helpers the catalog's tests share.
#pragma once

#include "frmshiti.h"

#include <functional>
#include <string>
#include <vector>

// Handles events until the condition holds; false when it still does not after 20 s.
bool WaitUntil(const std::function<bool()> &condition);

// The bytes of a category file with one category, of the given column count.
std::string CategoryFileBytes(const char *utf8Name, int columns = 2);

// The names in the catalog's paper list, top to bottom.
std::vector<std::string> ShownNames(const catalog::TuFrmShiTi &view);

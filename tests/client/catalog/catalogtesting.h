// Helpers the catalog's tests share.
#pragma once

#include "frmshiti.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

// Handles events until the condition holds; false when it still does not after 20 s.
bool WaitUntil(const std::function<bool()> &condition);

// Writes bytes to a path (GBK, "/" separated) below a folder, making the folders on the way.
void Put(const QString &folder, const std::string &path, const std::string &bytes);

// A list page of the site holding these full names.
std::string Page(const std::vector<std::string> &fullNames);

// The bytes of a category file with one category, of the given column count.
std::string CategoryFileBytes(const char *utf8Name, int columns = 2);

// The names in the catalog's paper list, top to bottom.
std::vector<std::string> ShownNames(const catalog::TuFrmShiTi &view);

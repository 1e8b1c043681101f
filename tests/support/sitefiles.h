// Files tests put into installations and site folders.
#pragma once

#include <QString>

#include <string>
#include <vector>

// Writes bytes to a path (GBK, "/" separated) below a folder, making the folders on the way.
void Put(const QString &folder, const std::string &path, const std::string &bytes);

// A list page of the site holding these full names.
std::string Page(const std::vector<std::string> &fullNames);

// The bytes of a category file with one category, of the given column count.
std::string CategoryFileBytes(const char *utf8Name, int columns = 2);

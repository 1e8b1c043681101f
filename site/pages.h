// The site's HTML pages, in GBK: category list pages, the newest and recommended pages,
// search answers and a home page. Each paper is one table row "<tr><td>名称:…title="FULL NAME"…".
#pragma once

#include "site/catalog.h"

#include <string>
#include <string_view>
#include <vector>

namespace site {

// A list page: a heading (GBK) and one row per full name, in the given order.
std::string listPage(std::string_view heading, const std::vector<std::string> &fullNames);

// The display name the client cuts from a full name: after its sixth "_", before the next ".".
std::string displayNameOf(std::string_view fullName);

// The full names whose display names hold every blank-separated word of the keyword (GBK),
// at most `limit` of them, in the order given. An empty keyword finds nothing.
std::vector<std::string> searchPapers(
    const std::vector<std::string> &fullNames, std::string_view keyword, size_t limit);

// The heading of a search answer page.
std::string searchHeading(std::string_view keyword);

// A home page for a browser: links to the newest, recommended and every category's list.
std::string homePage(const Catalog &catalog);

} // namespace site

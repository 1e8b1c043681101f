// The site's search without the site: the papers of the catalog's list cache whose display
// names hold every blank-separated word, for a search made while the site cannot be reached.
// Reads the cache files: call it off the GUI thread.
#pragma once

#include "client/core/installation.h"
#include "formats/scraper.h"

#include <cstddef>
#include <string>
#include <vector>

namespace search {

// The papers of data/newweb.dat and of every list cache file under list/ whose display names
// hold each word of words (GBK, blank-separated; letters in any case), newest list first, each
// paper once, at most limit of them. Nothing for words that hold no word.
std::vector<formats::TShiTiNode> findCachedTitles(
    const core::Installation &installation, const std::string &words, std::size_t limit = 100);

} // namespace search

// The once-per-run refresh of the category file PMClass.pmk from the site's copy, run as a job
// (catalog::Catalog::refreshCategoryFile). The running catalog keeps the categories it loaded; the new file counts from
// the next start.
#pragma once

#include "client/core/installation.h"
#include <atomic>
#include <string>

namespace catalog {

// The worker that replaces PMClass.pmk by the site's copy.
class TUpdateClassList {
public:
    // updateBase: the update base address ("http://host/update/").
    TUpdateClassList(std::string updateBase, core::Installation installation);

    // Fetches update base + "PMClass.tmp". Only a body that is a tree-list file of two columns
    // is stored as PMClass.tmp and then copied to PMClass.pmk, each replaced atomically; any
    // failure leaves both files as they were, except that a failed copy keeps the new
    // PMClass.tmp. True when PMClass.pmk was replaced.
    bool execute(const std::atomic_bool &cancel);

private:
    std::string m_updateBase;
    core::Installation m_installation;
};

} // namespace catalog

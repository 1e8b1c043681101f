// The once-per-run refresh of the category file PMClass.pmk from the site's copy, in the
// background. The running catalog keeps the categories it loaded; the new file counts from the
// next start.
#pragma once

#include "common/workers.h"

#include <string>

namespace catalog {

class TUpdateClassList {
public:
    // updateBase: the update base address ("http://host/update/"); appDir ends in "/".
    TUpdateClassList(std::string updateBase, std::string appDir);

    // Creates a worker and starts it at once; it ends by itself.
    static void Start(std::string updateBase, std::string appDir);

    // Fetches update base + "PMClass.tmp". Only a body that is a tree-list file of two columns
    // is stored as PMClass.tmp and then copied to PMClass.pmk, each replaced atomically; any
    // failure leaves both files as they were, except that a failed copy keeps the new
    // PMClass.tmp. True when PMClass.pmk was replaced.
    bool execute(const workers::StopFlag &stop);

private:
    std::string m_updateBase;
    std::string m_appDir;
};

} // namespace catalog

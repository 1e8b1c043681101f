// Export and import: the notebook moved to another computer or person as one file. An export is a
// SQLite file (application id "PMNX", the notebook's schema version) with the notebook's tables and
// a movie_data table holding the bytes of every movie the items need. Both stream the movies a
// megabyte at a time, hashing them on the way, and open connections of their own: they run on a
// worker, with progress and cancel through jobs::Control.
#pragma once

#include "client/core/notebook/item.h"

#include <QString>

namespace jobs {
class Control;
}

namespace notebook {

struct ImportOutcome {
    int added = 0;
    int duplicates = 0;
    int moviesCopied = 0;
};

// A file that is no notebook export (NotOurs), is damaged (Damaged), cannot be read (ReadFailed)
// or was written by a later version (NewerVersion); nothing was changed. file() is the export.
class ImportRefused : public failure::Error {
public:
    using failure::Error::Error;
};

// Writes the items, their review logs and the movies they need movie by movie to a temporary file
// that replaces `file` only when whole. Reports bytes done of total through control and stops,
// writing nothing, when control is cancelled (jobs::Cancelled).
void exportNotebook(const Places &places, const QString &file, jobs::Control &control);

// Merges an export in one transaction, skipping the items the notebook holds already. Throws
// ImportRefused for a damaged, foreign or newer file; then, and when cancelled, the notebook and
// its folder are as they were.
ImportOutcome importIntoNotebook(const Places &places, const QString &file, jobs::Control &control);

} // namespace notebook

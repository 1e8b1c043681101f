// A movie's pages as the mock exam reads them, the paper's for its answer card and its facts, the
// answer sheet's for its key: every page's whole text, recognition reading what the codes of its
// fonts do not give (shapes, pictures), its results kept in a cache folder for the next time.
#pragma once

#include "client/core/exam/key.h"

#include <QString>
#include <QStringList>

namespace jobs {
class Control;
}

namespace exam {

struct ReadPages {
    Pages pages;
    QStringList notes; // "page N: …" for each page recognition could not read whole
};

// Throws failure::Error (ReadFailed) when the movie cannot be read; with a control, reports each
// page as progress and throws jobs::Cancelled once cancelled. cacheFolder: empty keeps nothing.
ReadPages readPages(const QString &movieFile, const QString &cacheFolder, jobs::Control *control = nullptr);

} // namespace exam

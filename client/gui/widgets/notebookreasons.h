// The reasons for getting a question wrong that the notebook offers as tags: ticked when a question
// is taken ("加入错题本"), and first in the notebook page's choice of tags.
#pragma once

#include <QStringList>

namespace gui {

// Kept in the notebook as tags, word for word: rewording one leaves the items tagged with the old
// word apart from those tagged since.
const QStringList &notebookReasonTags();

} // namespace gui

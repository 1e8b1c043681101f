// What the person reads of the notebook's opening: the core's report written in words.
#pragma once

#include "client/core/notebook/notebook.h"
#include "client/gui/widgets/messages.h"

namespace gui {

// The report of a notebook restored from its copy or begun again, with the technical detail
// apart; an empty text when the file was opened as it was (or upgraded, or made anew).
FailureText notebookOpenText(const notebook::OpenReport &report);

} // namespace gui

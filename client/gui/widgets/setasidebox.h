// The box that tells the person which of their list files could not be read: where the damaged
// file's copy now lies, and that the client went on with that list empty.
#pragma once

#include "client/core/setaside.h"

#include <QString>

#include <vector>

class QWidget;

namespace gui {

// The list a file holds, as the person knows it ("已下载列表").
QString keptFileName(core::KeptFile kept);

// The box's text for these files.
QString setAsideText(const std::vector<core::SetAsideFile> &files);

// Once the window is up: one box names every file set aside so far, and from then on one box
// names those set aside later, all that arrived before it shows.
void reportSetAsideFiles(QWidget *window);

} // namespace gui

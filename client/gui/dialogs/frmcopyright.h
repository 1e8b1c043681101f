// The disclaimer.
#pragma once

#include "client/gui/widgets/framelessdialog.h"

namespace gui {

class TuFrmCopyRight : public FramelessDialog {
    Q_OBJECT
public:
    // Builds the read-only disclaimer view and its 确定 button in the dialog body.
    explicit TuFrmCopyRight(QWidget *parent);
};

} // namespace gui

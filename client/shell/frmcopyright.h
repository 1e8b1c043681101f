// The disclaimer.
#pragma once

#include "framelessdialog.h"

namespace shell {

class TuFrmCopyRight : public FramelessDialog {
    Q_OBJECT
public:
    explicit TuFrmCopyRight(QWidget *parent);
};

} // namespace shell

// The prompt before the client exits; it can be told never to ask again.
#pragma once

#include "client/gui/widgets/framelessdialog.h"

class QCheckBox;

namespace core {
class Configuration;
}

namespace gui {

class TuFrmClose : public FramelessDialog {
    Q_OBJECT
public:
    // "不再提示" is saved into config.
    TuFrmClose(core::Configuration &config, QWidget *parent);

    QCheckBox *neverAskAgain() const { return m_neverAsk; }

    // "确定": accepted means the client exits now.
    void confirm();

private:
    core::Configuration &m_config;
    QCheckBox *m_neverAsk;
};

} // namespace gui

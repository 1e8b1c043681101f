// The prompt before the client exits; it can be told never to ask again.
#pragma once

#include "framelessdialog.h"

#include <memory>
#include <string>

class QCheckBox;

namespace settings {
class TIniFiles;
}

namespace shell {

class TuFrmClose : public FramelessDialog {
    Q_OBJECT
public:
    // The prompt keeps a configuration object of its own over appDir's "Config.ini".
    TuFrmClose(const std::string &appDir, QWidget *parent);
    ~TuFrmClose() override;

    QCheckBox *neverAskAgain() const { return m_neverAsk; }

    // "确定": accepted means the client exits now.
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<settings::TIniFiles> m_config;
    QCheckBox *m_neverAsk;
};

} // namespace shell

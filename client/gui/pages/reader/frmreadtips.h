// The prompt that asks whether the maximised reading page goes full screen, and can remember it.
#pragma once

#include <QWidget>

class QCheckBox;
class QRadioButton;

namespace core {
class Configuration;
}

namespace gui {

class TuFrmReadTips : public QWidget {
    Q_OBJECT
public:
    // Answers are saved into config at once.
    TuFrmReadTips(core::Configuration &config, QWidget *over);

    // -1 while unanswered, 0 normal mode, 1 full screen.
    int ModeResult() const { return m_modeResult; }

    QRadioButton *rbCommon() const { return m_rbCommon; }
    QRadioButton *rbFull() const { return m_rbFull; }
    QCheckBox *chkNoTips() const { return m_chkNoTips; }
    void accept();
    void cancel();

signals:
    // The prompt closed, however it was closed: 0 normal mode, 1 full screen.
    void answered(int mode);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    core::Configuration &m_config;
    QWidget *m_over;
    QRadioButton *m_rbCommon;
    QRadioButton *m_rbFull;
    QCheckBox *m_chkNoTips;
    QWidget *m_imgCommon;
    int m_modeResult = -1;
};

} // namespace gui

/*
 * A frameless prompt that asks whether to read in normal or full-screen mode. Each mode is a
 * picture above a radio button, and clicking the picture checks that button. Every showing resets
 * the choice to normal and centres the prompt on the widget it was given. "确定" saves the mode as
 * ShowMode and, if "下次不要再提示" is ticked, turns ShowMaxTips off. Every close emits answered with the
 * mode: 0 for normal, 1 for full screen.
 */
#include "client/gui/pages/reader/frmreadtips.h"

#include "client/core/configuration.h"
#include "client/gui/theme/artwork.h"
#include "client/gui/widgets/framelessdialog.h"
#include "client/gui/widgets/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace gui {

namespace {

// A picture that selects its radio button when clicked.
class ModePicture : public QLabel {
public:
    ModePicture(const QPixmap &picture, QRadioButton *choice, QWidget *parent)
        : QLabel(parent)
        , m_choice(choice)
    {
        setPixmap(picture);
        setFixedSize(picture.deviceIndependentSize().toSize());
        // Lets the picture take focus; clicking it, or its radio button, moves focus onto the
        // picture.
        setFocusPolicy(Qt::StrongFocus);
        setObjectName("modePicture");
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        // Both radio buttons share one parent, so they are auto-exclusive: checking one unchecks
        // the other.
        m_choice->setChecked(true);
        setFocus();
    }

private:
    QRadioButton *m_choice;
};

} // namespace

TuFrmReadTips::TuFrmReadTips(core::Configuration &config, QWidget *over)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Dialog)
    , m_config(config)
    , m_over(over)
    , m_rbCommon(new QRadioButton(QStringLiteral("普通模式"), this))
    , m_rbFull(new QRadioButton(QStringLiteral("全屏模式"), this))
    , m_chkNoTips(new QCheckBox(QStringLiteral("下次不要再提示"), this))
{
    setWindowTitle(QStringLiteral("阅读方式提醒"));
    setObjectName("readTips");
    setFixedSize(250, 168);
    m_imgCommon = new ModePicture(gui::art::readModePicture(false), m_rbCommon, this);
    auto *imgFull = new ModePicture(gui::art::readModePicture(true), m_rbFull, this);
    m_imgCommon->move(10, 10);
    imgFull->move(126, 10);
    m_rbCommon->move(20, 100);
    m_rbFull->move(140, 100);
    m_chkNoTips->move(10, 138);
    connect(m_rbCommon, &QRadioButton::clicked, m_imgCommon, qOverload<>(&QWidget::setFocus));
    connect(m_rbFull, &QRadioButton::clicked, imgFull, qOverload<>(&QWidget::setFocus));

    auto *ok = new QPushButton(QStringLiteral("确定(&E)"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    ok->setGeometry(120, 134, 60, 26);
    cancelButton->setGeometry(184, 134, 60, 26);
    connect(ok, &QPushButton::clicked, this, &TuFrmReadTips::accept);
    connect(cancelButton, &QPushButton::clicked, this, &TuFrmReadTips::cancel);
}

void TuFrmReadTips::showEvent(QShowEvent *event)
{
    m_rbCommon->setChecked(true);
    // -1 means no answer has been given during this showing.
    m_modeResult = -1;
    gui::centreOn(this, m_over);
    QWidget::showEvent(event);
    m_imgCommon->setFocus();
}

void TuFrmReadTips::accept()
{
    m_modeResult = m_rbCommon->isChecked() ? 0 : 1;
    // If saving throws, the failure is reported and the prompt stays open, so the person can try
    // again.
    try {
        m_config->ShowMode = m_modeResult;
        m_config.save();
        if (m_chkNoTips->isChecked()) {
            m_config->ShowMaxTips = false;
            m_config.save();
        }
    } catch (const std::exception &failure) {
        gui::reportFailure(this, failure);
        return;
    }
    close();
}

void TuFrmReadTips::cancel()
{
    m_modeResult = 0;
    close();
}

// However the prompt is closed, the one waiting for it gets an answer.
void TuFrmReadTips::closeEvent(QCloseEvent *event)
{
    // Closed another way than with the two buttons, such as from the window frame, counts as
    // normal mode.
    if (m_modeResult == -1)
        m_modeResult = 0;
    QWidget::closeEvent(event);
    emit answered(m_modeResult);
}

} // namespace gui

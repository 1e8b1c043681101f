/*
 * A modal question with a never-ask checkbox. 确定 runs confirm, which clears OpenCloseWnd and saves
 * the configuration before accepting when the box is ticked. 取消 only rejects.
 */
#include "client/gui/dialogs/frmclose.h"

#include "client/core/configuration.h"
#include "client/gui/theme/artwork.h"
#include "client/gui/widgets/messages.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace gui {

TuFrmClose::TuFrmClose(core::Configuration &config, QWidget *parent)
    : FramelessDialog(QStringLiteral("退出"), QStringLiteral("关闭提示"), QSize(323, 146), 26, parent)
    , m_config(config)
    , m_neverAsk(new QCheckBox(QStringLiteral("退出时，不再提示该窗口"), body()))
{
    setObjectName("frmClose");
    auto *icon = new QLabel(body());
    icon->setPixmap(art::questionIcon());
    icon->setGeometry(14, 14, 33, 33);
    auto *question = new QLabel(QStringLiteral("佩姆提示：您确定要退出佩姆(Pemra)吗？"), body());
    question->move(58, 22);
    m_neverAsk->move(58, 56);

    auto *ok = new QPushButton(QStringLiteral("确定"), body());
    auto *cancel = new QPushButton(QStringLiteral("取消"), body());
    ok->setGeometry(130, 84, 80, 26);
    cancel->setGeometry(222, 84, 80, 26);
    // Enter in the dialog presses 确定.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TuFrmClose::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TuFrmClose::confirm()
{
    if (m_neverAsk->isChecked()) {
        // With OpenCloseWnd false, later exits go straight to ExitApp through
        // core::exitMenuAction.
        m_config->OpenCloseWnd = false;
        try {
            // When saving throws, the failure is reported and the dialog stays open without
            // accepting, so the client does not exit.
            m_config.save();
        } catch (const std::exception &failure) {
            reportFailure(this, failure);
            return;
        }
    }
    accept();
}

} // namespace gui

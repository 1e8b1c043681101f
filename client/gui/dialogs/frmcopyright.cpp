/*
 * Shows the fixed disclaimer read-only in a text box that fills the dialog body, with one 确定
 * button that accepts.
 */
#include "client/gui/dialogs/frmcopyright.h"

#include <QPushButton>
#include <QTextEdit>

namespace gui {

namespace {
const char *const kDisclaimer = "1. 本软件所提供的试题、笔记、文章等资源均收集自互联网及用户上传，仅供学习和研究之用；"
                                "如有侵犯您权利的内容，请权利人告知，我们将及时更正或删除。\n\n"
                                "2. 本软件对所提供的资源及Flash文件不拥有任何权利，其版权归原作者所有；"
                                "本软件不保证外部链接的准确性和完整性。\n\n"
                                "3. 本软件不对文章内容作任何保证，请用户对下载的文件自行查杀病毒；"
                                "因使用本软件而造成的任何损失，本软件概不负责。\n\n"
                                "4. 未经许可，任何人不得修改、复制、仿制或镜像本软件。";
}

TuFrmCopyRight::TuFrmCopyRight(QWidget *parent)
    : FramelessDialog(QStringLiteral("免责申明"), QStringLiteral("免责申明"), QSize(468, 229), 29, parent)
{
    auto *memo = new QTextEdit(body());
    memo->setReadOnly(true);
    memo->setPlainText(QString::fromUtf8(kDisclaimer));
    // The geometry follows the body size: a 6-pixel margin on each side, and 44 pixels kept free
    // below the text for the button row.
    memo->setGeometry(6, 6, body()->width() - 12, body()->height() - 44);

    auto *ok = new QPushButton(QStringLiteral("确定"), body());
    // The 80 by 26 button sits 6 pixels in from the right and bottom edges.
    ok->setGeometry(body()->width() - 86, body()->height() - 32, 80, 26);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace gui

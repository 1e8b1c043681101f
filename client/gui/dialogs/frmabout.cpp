/*
 * Lays out the about box on the dialog body with absolute coordinates: labels, a notice list that
 * cannot be selected and an OK button that accepts. The two memory labels are refilled from
 * platform::readMemoryStatus each time the box is shown, and the two text accessors return what
 * the labels hold after the latest showing.
 */
#include "client/gui/dialogs/frmabout.h"

#include "client/gui/theme/artwork.h"
#include "client/platform/memorystatus.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace gui {

namespace {

QLabel *labelAt(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->move(x, y);
    return label;
}

const char *const kNotice[] = {
    "本软件对所有合法用户免费使用。",
    "未经许可，不得修改、反编译本软件。",
    "欢迎您支持本站的建设，",
    "并在本站论坛留下您的宝贵意见和建议。",
    "感谢您使用佩姆(Pemra)！",
};

} // namespace

TuFrmAbout::TuFrmAbout(const QString &homePage, QWidget *parent)
    : FramelessDialog(QStringLiteral("关于佩姆(Pemra)"), QStringLiteral("关于佩姆"), QSize(392, 202), 27, parent)
{
    QWidget *b = body();
    auto *logo = new QLabel(b);
    logo->setPixmap(art::logo());
    logo->move(3, 6);
    labelAt(b, QStringLiteral("佩姆（Pemra）"), 64, 6)->setObjectName("aboutName");
    labelAt(b, QStringLiteral("版本：V1.0.3"), 64, 26);
    // The address is HTML-escaped for both the href and the visible text, so characters such as &
    // or < in it cannot break the anchor markup.
    auto *link = labelAt(b, QString("<a href=\"%1\">%1</a>").arg(homePage.toHtmlEscaped()), 64, 46);
    link->setOpenExternalLinks(true);
    labelAt(b, QStringLiteral("物理内存："), 8, 72);
    m_total = labelAt(b, QString(), 72, 72);
    labelAt(b, QStringLiteral("可用内存："), 8, 92);
    m_available = labelAt(b, QString(), 72, 92);
    labelAt(b, QStringLiteral("制作：佩姆工作室"), 8, 116)->setObjectName("cxLabel3");
    labelAt(b, QStringLiteral("佩姆工作室 版权所有，保留一切权利"), 8, 136)->setObjectName("cxLabel4");

    auto *notice = new QListWidget(b);
    for (const char *line : kNotice)
        notice->addItem(QString::fromUtf8(line));
    notice->setSelectionMode(QAbstractItemView::NoSelection);
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setGeometry(200, 6, 176, 104);

    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), b);
    ok->setGeometry(296, 140, 80, 26);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TuFrmAbout::showEvent(QShowEvent *event)
{
    const platform::MemoryStatus memory = platform::readMemoryStatus();
    m_total->setText(QString::number(memory.totalBytes));
    m_available->setText(QString::number(memory.availableBytes));
    // The labels were created empty, so adjustSize is needed to widen them to the byte counts,
    // which are shown as plain integers.
    m_total->adjustSize();
    m_available->adjustSize();
    FramelessDialog::showEvent(event);
}

QString TuFrmAbout::totalMemoryText() const
{
    return m_total->text();
}

QString TuFrmAbout::availableMemoryText() const
{
    return m_available->text();
}

} // namespace gui

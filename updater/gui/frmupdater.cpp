/*
 * Builds the updater window and drives one update run from it. On the first show it reloads the
 * site, shows the site's log and, only if that request succeeded, checks the version. A newer
 * version starts the download at once; otherwise the no-update timer shows a notice that closes
 * the window when dismissed. The download runs on the jobs runner, and its progress and end come
 * back through showProgress and downloadEnded, which sets m_finished only when the package
 * started. The one-second m_tmrIsFinish poll then closes the window, while any failure only
 * appends a line to the log.
 */
#include "updater/gui/frmupdater.h"

#include "common/gbk.h"
#include "updater/gui/logsplitter.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace updater {

// Fixed addresses used by the home button and the complete-package label.
const char *const TuFrmMain::kHomePage = "http://www.pemra.cn/";
const char *const TuFrmMain::kAllPacket = "http://www.pemra.cn/down/pemra.rar";

namespace {

// Layout sizes in pixels: the top panel is kWidth by kTopHeight, the splitter bar is kHandle high,
// and the open log is kLogHeight.
constexpr int kWidth = 430;
constexpr int kTopHeight = 126;
constexpr int kHandle = 6;
constexpr int kLogHeight = 130;
// Period of both timers.
constexpr int kTickMs = 1000;

QString title()
{
    return QStringLiteral("佩姆（Pemra）升级更新工具");
}

// Paints the 50-pixel header strip as a gradient across the full width, with the title in bold
// 18-pixel text inset 16 pixels from the left.
QPixmap banner()
{
    QPixmap picture(kWidth, 50);
    QPainter painter(&picture);
    QLinearGradient shade(0, 0, kWidth, 50);
    shade.setColorAt(0, QColor(0x1d, 0x24, 0x30));
    shade.setColorAt(1, QColor(0x3a, 0x4a, 0x63));
    painter.fillRect(picture.rect(), shade);
    painter.setPen(QColor(0xe8, 0xee, 0xf6));
    QFont font = painter.font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, title());
    return picture;
}

// Top-panel widgets sit at absolute positions rather than in a layout, and labels are always 18
// pixels high.
QLabel *labelAt(QWidget *parent, const QString &caption, int x, int y, int width)
{
    auto *label = new QLabel(caption, parent);
    label->setGeometry(x, y, width, 18);
    return label;
}

// Buttons are always 80 by 24 pixels.
QPushButton *buttonAt(QWidget *parent, const QString &caption, int x, int y)
{
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(x, y, 80, 24);
    return button;
}

// Turns a failure into one log line; Address, Download and Signature append the detail in
// parentheses, while the other three show no detail.
QString describe(Failure failure, const std::string &detail)
{
    switch (failure) {
    case Failure::Address:
        return QStringLiteral("获取更新包地址失败，请检查网络设置！（") + QString::fromStdString(detail)
            + QStringLiteral("）");
    case Failure::BadName:
        return QStringLiteral("更新包名称不合法，已停止安装");
    case Failure::NoPublicKey:
        return QStringLiteral("缺少更新校验公钥 update.pub，已停止安装");
    case Failure::Download:
        return QStringLiteral("更新包下载失败，已停止安装（") + QString::fromStdString(detail) + QStringLiteral("）");
    case Failure::Signature:
        return QStringLiteral("更新包签名下载失败，已停止安装（") + QString::fromStdString(detail)
            + QStringLiteral("）");
    case Failure::Verification:
        return QStringLiteral("更新包校验失败，已停止安装");
    }
    // Reached only for a value outside the enum, in which case an empty line is logged.
    return {};
}

} // namespace

// m_site starts with only appDir; host and updateBase are filled in by FormShow on the first show.
TuFrmMain::TuFrmMain(std::string appDir, jobs::Runner &jobs, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , m_site {std::move(appDir), {}, {}}
    , m_jobs(jobs)
{
    setObjectName("TuFrmMain");
    setWindowTitle(title());

    m_spUpdateLog = new LogSplitter(this);
    m_spUpdateLog->setObjectName("spUpdateLog");
    m_spUpdateLog->setHandleWidth(kHandle);
    m_spUpdateLog->addWidget(buildTop());
    m_mmoUpdateLog = new QPlainTextEdit(m_spUpdateLog);
    m_mmoUpdateLog->setObjectName("mmoUpdateLog");
    m_mmoUpdateLog->setReadOnly(true);
    m_mmoUpdateLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_spUpdateLog->addWidget(m_mmoUpdateLog);
    // The top panel at index 0 cannot collapse, so only the log can shrink to zero.
    m_spUpdateLog->setCollapsible(0, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spUpdateLog);
    // Each left click on the handle flips the log between open and shut.
    connect(m_spUpdateLog, &LogSplitter::handleClicked, this, [this] { setLogOpen(!logOpen()); });
    setLogOpen(true);

    // Both timers are set up here, but only FormShow or StartDownload starts them.
    m_tmrIsFinish.setInterval(kTickMs);
    connect(&m_tmrIsFinish, &QTimer::timeout, this, &TuFrmMain::isFinishTimer);
    m_tmrNoUpdate.setInterval(kTickMs);
    connect(&m_tmrNoUpdate, &QTimer::timeout, this, &TuFrmMain::noUpdateTimer);
}

// The child widgets belong to the returned panel, and the panel belongs to the splitter once it is
// added.
QWidget *TuFrmMain::buildTop()
{
    auto *top = new QWidget;
    top->setMinimumSize(kWidth, kTopHeight);
    auto *img2 = new QLabel(top);
    img2->setObjectName("img2");
    img2->setGeometry(0, 0, kWidth, 50);
    img2->setPixmap(banner());

    labelAt(top, QStringLiteral("更新进度："), 12, 60, 70)->setObjectName("cxLabel1");
    m_pbUpdate = new QProgressBar(top);
    m_pbUpdate->setObjectName("pbUpdate");
    m_pbUpdate->setGeometry(82, 60, 336, 18);
    m_pbUpdate->setRange(0, 100);
    m_pbUpdate->setValue(0);

    // The complete-package address is only styled like a link; clicking the label opens nothing.
    auto *urlAllPacket = labelAt(top, QStringLiteral("佩姆（Pemra）完全程序包：") + kAllPacket, 12, 82, 406);
    urlAllPacket->setObjectName("urlAllPacket");
    urlAllPacket->setStyleSheet("color: #a03030; text-decoration: underline;");

    auto *cxLabel2 = labelAt(top, QStringLiteral("佩姆工作室 出品"), kWidth - 112, 30, 100);
    cxLabel2->setObjectName("cxLabel2");
    cxLabel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cxLabel2->setStyleSheet("color: #c8d2e0; background: transparent;");
    m_lblDateTime = labelAt(top, {}, 12, 104, 236);
    m_lblDateTime->setObjectName("lblDateTime");

    m_btnGoHome = buttonAt(top, QStringLiteral("访问主页"), 254, 100);
    m_btnGoHome->setObjectName("btnGoHome");
    // Opens kHomePage through the desktop's default handler for the URL.
    connect(m_btnGoHome, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(kHomePage)); });
    m_btnStop = buttonAt(top, QStringLiteral("下载更新包"), 338, 100);
    m_btnStop->setObjectName("btnStop");
    connect(m_btnStop, &QPushButton::clicked, this, &TuFrmMain::btnStopClicked);
    return top;
}

void TuFrmMain::setLogOpen(bool open)
{
    // The fixed height follows the log: 126 + 6 + 130 = 262 pixels when open and 132 when shut,
    // with the splitter sizes set to match.
    setFixedSize(kWidth, kTopHeight + kHandle + (open ? kLogHeight : 0));
    m_spUpdateLog->setSizes({kTopHeight, open ? kLogHeight : 0});
}

bool TuFrmMain::logOpen() const
{
    // The log counts as open while its pane has any height; value(1) yields 0 when there is no
    // second size.
    return m_spUpdateLog->sizes().value(1) > 0;
}

void TuFrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs on the first show only; later shows just pass the event on.
    if (m_shown)
        return;
    m_shown = true;
    // Centres the window on its screen's available area.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

// Runs before the window appears: it comes up with the log and the version check done.
void TuFrmMain::FormShow()
{
    // Reset here and cleared by ShowUpdateLog on a failed log request, which then skips the
    // version check and leaves the window open with no timer running.
    m_connected = true;
    setLogOpen(true);
    m_site = loadUpdateSite(m_site.appDir);
    ShowUpdateLog();
    if (!m_connected)
        return;
    // With a newer version the download starts at once; otherwise the no-update notice appears one
    // tick later.
    if (CheckNewVersion(m_site)) {
        StartDownload();
        showDownloadTime();
    } else {
        m_tmrNoUpdate.start();
    }
}

void TuFrmMain::ShowUpdateLog()
{
    try {
        appendLog(gbk::toQString(fetchUpdateLog(m_site)));
    } catch (const std::exception &) {
        // Any exception from the request or from the text conversion counts as no connection.
        m_connected = false;
        appendLog(QStringLiteral("连接服务器失败，请检查网络设置！"));
    }
}

void TuFrmMain::StartDownload()
{
    // Both callbacks capture this, and the runner delivers them on this window's thread.
    updater::StartDownload(
        m_jobs, this, m_site, [this](const jobs::Progress &step) { showProgress(step); },
        [this](jobs::Result<jobs::NoResult> ended) { downloadEnded(ended); }, m_retryWait);
    // The finish poll starts with each download; QTimer::start restarts it if it is already
    // running.
    m_tmrIsFinish.start();
}

void TuFrmMain::showProgress(const jobs::Progress &progress)
{
    // QProgressBar takes int, so byte counts above INT_MAX are clamped. A negative total leaves
    // the maximum unchanged, for example at 100 before the first report.
    const auto toBar = [](std::int64_t count) { return int(std::min<std::int64_t>(count, INT_MAX)); };
    if (progress.total >= 0)
        m_pbUpdate->setMaximum(toBar(progress.total));
    m_pbUpdate->setValue(toBar(progress.done));
}

void TuFrmMain::downloadEnded(jobs::Result<jobs::NoResult> &ended)
{
    try {
        // value() rethrows the job's exception when the job failed; only a normal return means the
        // package started.
        ended.value();
        m_finished = true;
    } catch (const DownloadFailure &failure) {
        appendLog(describe(failure.failure, failure.detail));
    } catch (const std::exception &failure) {
        // Any other exception is logged as a download failure, with its message as the detail.
        appendLog(describe(Failure::Download, failure.what()));
    }
}

// No version check comes first: the package is fetched whatever the versions say.
void TuFrmMain::btnStopClicked()
{
    StartDownload();
    showDownloadTime();
}

void TuFrmMain::showDownloadTime()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // Stamps when the download began, using the user's locale.
    m_lblDateTime->setText(
        locale.toString(now.date(), QLocale::ShortFormat) + ' ' + locale.toString(now.time(), QLocale::LongFormat));
}

void TuFrmMain::appendLog(const QString &line)
{
    m_mmoUpdateLog->appendPlainText(line);
}

void TuFrmMain::isFinishTimer()
{
    // The window closes at the first tick after the package started, up to one tick later.
    if (m_finished)
        close();
}

// Not modal: the window goes on polling its download while the notice is up.
void TuFrmMain::noUpdateTimer()
{
    // Stopped first so the notice is shown only once.
    m_tmrNoUpdate.stop();
    // Parented to the window and deleted on close; open() leaves the window's own timers running.
    auto *box = new QMessageBox(
        QMessageBox::Information, title(), QStringLiteral("佩姆(Pemra)当前版本已经是最新版本"), QMessageBox::Ok, this);
    box->setObjectName("noUpdateBox");
    box->button(QMessageBox::Ok)->setText(QStringLiteral("确定")); // Qt's own caption is English
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Dismissing the notice in any way closes the window.
    connect(box, &QMessageBox::finished, this, &QWidget::close);
    box->open();
}

} // namespace updater

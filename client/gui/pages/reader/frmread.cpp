#include "frmread.h"

#include "downnames.h"
#include "downswf.h"
#include "files.h"
#include "gbk.h"
#include "globalunit.h"
#include "pagerequests.h"
#include "profile.h"
#include "readernames.h"
#include "siteaddresses.h"
#include "swfplayerwidget.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace reader {

namespace {

constexpr int kStripHeight = 16;

std::string searchAddressOf(const std::string &appDir)
{
    const profile::ProfileFile file(gbk::toPath(appDir + "data/Reader.ini"));
    const std::string address = file.readString("Search", "Address", kDefaultAnswerSearch);
    return address.empty() ? kDefaultAnswerSearch : address;
}

// The bar counts in kilobytes: a file of more than 2 GB would overflow its int range.
int barUnits(std::int64_t bytes)
{
    return int(std::max<std::int64_t>(0, bytes) / 1024);
}

} // namespace

TuFrmRead::TuFrmRead(std::string appDir, core::Site site, core::PageRequests &requests, QWidget *parent)
    : QWidget(parent)
    , m_appDir(std::move(appDir))
    , m_site(std::move(site))
    , m_requests(requests)
    , m_searchAddress(searchAddressOf(m_appDir))
    , m_flashShiTi(new swf::PlayerWidget(this, appFile("data/")))
    , m_pgDownSwf(new QProgressBar(this))
{
    setWindowTitle(QString::fromUtf8("佩姆（Pemra）试题阅读器"));
    setObjectName("frmRead");
    m_flashShiTi->setObjectName("FlashShiTi");
    m_pgDownSwf->setObjectName("pgDownSwf");
    m_pgDownSwf->setFixedHeight(kStripHeight);
    m_pgDownSwf->setTextVisible(false);
    m_pgDownSwf->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_flashShiTi, 1);
    layout->addWidget(m_pgDownSwf);
    buildMenu();
    // The player's own menu is never shown: its right-button presses open the reader's.
    connect(m_flashShiTi, &swf::PlayerWidget::rightButtonPressed, m_pmFlashPop,
            [this](const QPoint &at) { m_pmFlashPop->popup(at); });
    PlayMovie(appFile("data/main.swf"));
}

void TuFrmRead::buildMenu()
{
    m_pmFlashPop = new QMenu(this);
    m_pmFlashPop->setObjectName("pmFlashPop");
    connect(m_pmFlashPop->addAction(QString::fromUtf8("全屏模式")), &QAction::triggered, this,
            &TuFrmRead::fullScreenRequested);
    connect(m_pmFlashPop->addAction(QString::fromUtf8("普通模式")), &QAction::triggered, this,
            &TuFrmRead::normalModeRequested);
    m_pmFlashPop->addSeparator();
    m_n4 = m_pmFlashPop->addAction(QString::fromUtf8("下载该试题"));
    // Until a paper is shown there is nothing to download.
    m_n4->setEnabled(false);
    connect(m_n4, &QAction::triggered, this, &TuFrmRead::DownloadShown);
}

QString TuFrmRead::appFile(const std::string &relative) const
{
    return gbk::toPath(m_appDir + relative);
}

void TuFrmRead::PlayMovie(const QString &path)
{
    m_flashShiTi->setMovie(path);
    m_flashShiTi->play();
}

void TuFrmRead::ShowStrip(std::int64_t maximum)
{
    m_pgDownSwf->setRange(0, barUnits(maximum));
    m_pgDownSwf->setValue(0);
    m_pgDownSwf->show();
}

// The strip closes itself once its bar is full. A length the site did not announce leaves the
// bar running until the fetch ends.
void TuFrmRead::MoveStrip(std::int64_t position, std::int64_t maximum)
{
    if (maximum > 0)
        m_pgDownSwf->setMaximum(barUnits(maximum));
    if (m_pgDownSwf->maximum() <= 0)
        return;
    m_pgDownSwf->setValue(std::min(barUnits(position), m_pgDownSwf->maximum()));
    if (m_pgDownSwf->value() >= m_pgDownSwf->maximum())
        m_pgDownSwf->hide();
}

// A fetch that ended, well or not, leaves no strip behind.
void TuFrmRead::EndStrip()
{
    m_pgDownSwf->setValue(m_pgDownSwf->maximum());
    m_pgDownSwf->hide();
}

void TuFrmRead::OpenShiTi(const std::string &fullName, const std::string &size)
{
    const std::string swfName = core::SwfNameFromUrl(fullName);
    m_shiTiName = swfName.substr(0, swfName.find('.'));
    m_shiTiSize = size;
    m_docUrl = m_site.base.doc;
    m_shiTiFile = fullName;
    m_n4->setEnabled(true);

    // A local copy is named by its absolute path; anything else lies in swf/ under its SWF name.
    const bool localPath = !fullName.empty() && fullName.front() == '/';
    const std::string folder = localPath ? fullName.substr(0, fullName.rfind('/') + 1) : m_appDir + "swf/";
    const QString local = gbk::toPath(folder + swfName);
    if (files::isPlainName(swfName) && QFileInfo(local).isFile()) {
        PlayMovie(local);
        return;
    }
    PlayMovie(appFile("data/main.swf"));
    FetchShiTi(fullName, swfName, size);
}

// The paper's SWF comes from the site into swf/, with its spaces as the site names them.
void TuFrmRead::FetchShiTi(const std::string &reference, const std::string &swfName, const std::string &size)
{
    const std::string readPath = m_appDir + "swf/" + swfName;
    const std::string docUrl = m_site.base.doc;
    downloads::SwfFetch fetch;
    fetch.address =
        downloads::RequestAddress(m_site.base.swf + core::SwfNameFromUrl(downloads::EncodeSpace(reference)));
    fetch.folder = appFile("swf/");
    fetch.name = swfName;
    fetch.progress = [this](std::int64_t received, std::int64_t total) { MoveStrip(received, total); };
    fetch.finished = [this, reference, readPath, docUrl, size](bool ok) {
        EndStrip();
        if (!ok) {
            PlayMovie(appFile("data/sorry.swf"));
            return;
        }
        emit swfRead(formats::LastUrlSegment(reference));
        PlayMovie(gbk::toPath(readPath));
        m_requests.AddRead(downloads::ReadListName(reference), docUrl, readPath, size);
    };
    if (!downloads::TDownSwf::Start(std::move(fetch), this)) {
        PlayMovie(appFile("data/sorry.swf"));
        return;
    }
    ShowStrip(0);
}

void TuFrmRead::ShowAnswer(const std::string &name, const std::string &fullName, const std::string &size)
{
    if (fullName.empty() || m_answerRunning)
        return;
    PlayMovie(appFile("data/main.swf"));
    const std::optional<std::string> answerName = AnswerName(fullName);
    if (!answerName) {
        SearchAnswer(name);
        return;
    }
    DownAnswer(name, *answerName, size);
}

// HEAD, then GET into swf/ under the answer's name; the window keeps running all the while.
void TuFrmRead::DownAnswer(const std::string &name, const std::string &answerName, const std::string &size)
{
    downloads::SwfFetch fetch;
    fetch.address = downloads::RequestAddress(m_site.base.swf + answerName);
    fetch.folder = appFile("swf/");
    fetch.name = answerName;
    fetch.headFirst = true;
    fetch.headDone = [this](std::int64_t length) {
        ShowStrip(length);
        m_requests.ShowReadPage();
    };
    fetch.progress = [this](std::int64_t received, std::int64_t total) { MoveStrip(received, total); };
    fetch.finished = [this, name, answerName, size](bool ok) {
        m_answerRunning = false;
        EndStrip();
        if (!ok) {
            SearchAnswer(name);
            return;
        }
        OpenShiTi(answerName, size);
    };
    m_answerRunning = downloads::TDownSwf::Start(std::move(fetch), this);
    // A name that is no plain file name is treated like an answer the site does not have.
    if (!m_answerRunning)
        SearchAnswer(name);
}

void TuFrmRead::SearchAnswer(const std::string &name)
{
    if (name.empty())
        return;
    // The browser's own failure to start is no concern of the reader.
    QDesktopServices::openUrl(AnswerSearchUrl(m_searchAddress, name));
}

void TuFrmRead::DownloadShown()
{
    m_shiTiName = downloads::AfterLastUnderscore(m_shiTiName);
    m_requests.AddDownload(m_docUrl, 0, m_shiTiName, m_shiTiSize, m_shiTiFile);
}

} // namespace reader

#include "client/gui/pages/reader/frmread.h"

#include "client/core/downloads/downnames.h"
#include "client/core/downloads/downswf.h"
#include "client/core/globalunit.h"
#include "client/core/pagerequests.h"
#include "client/core/reader/readernames.h"
#include "client/gui/dialogs/frmdownswftips.h"
#include "common/files.h"
#include "common/gbk.h"
#include "common/profile.h"
#include "formats/siteaddresses.h"
#include "swf/wholemovie.h"
#include "swf/widget/swfplayerwidget.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QVBoxLayout>

namespace reader {

namespace {

std::string searchAddressOf(const std::string &appDir)
{
    const profile::ProfileFile file(gbk::toPath(appDir + "data/Reader.ini"));
    const std::string address = file.readString("Search", "Address", kDefaultAnswerSearch);
    return address.empty() ? kDefaultAnswerSearch : address;
}

} // namespace

TuFrmRead::TuFrmRead(std::string appDir, core::Site site, core::PageRequests &requests, QWidget *parent)
    : QWidget(parent)
    , m_appDir(std::move(appDir))
    , m_site(std::move(site))
    , m_requests(requests)
    , m_searchAddress(searchAddressOf(m_appDir))
    , m_flashShiTi(new swf::PlayerWidget(this, appFile("data/")))
    , m_downSwfTips(new gui::TuFrmDownSwfTips(this))
{
    setWindowTitle(QString::fromUtf8("佩姆（Pemra）试题阅读器"));
    setObjectName("frmRead");
    m_flashShiTi->setObjectName("FlashShiTi");
    m_downSwfTips->setObjectName("DownSwfTips");
    m_downSwfTips->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_flashShiTi, 1);
    layout->addWidget(m_downSwfTips);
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

QProgressBar *TuFrmRead::progressStrip() const
{
    return m_downSwfTips->pgDownSwf();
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

void TuFrmRead::OpenPaperAt(const std::string &path, int page, const QString &words)
{
    OpenShiTi(path, {});
    m_flashShiTi->goToPage(page);
    m_flashShiTi->openFindBar();
    m_flashShiTi->find(words);
}

// The paper's SWF comes from the site into swf/, with its spaces as the site names them.
void TuFrmRead::FetchShiTi(const std::string &reference, const std::string &swfName, const std::string &size)
{
    // Without a site there is nowhere to fetch from.
    if (!m_site.reachable()) {
        PlayMovie(appFile("data/sorry.swf"));
        return;
    }
    const std::string readPath = m_appDir + "swf/" + swfName;
    const std::string docUrl = m_site.base.doc;
    downloads::SwfFetch fetch;
    fetch.address =
        downloads::RequestAddress(m_site.base.swf + core::SwfNameFromUrl(downloads::EncodeSpace(reference)));
    fetch.folder = appFile("swf/");
    fetch.name = swfName;
    fetch.accept = swf::isWholeMovieFile;
    fetch.progress = [this](std::int64_t received, std::int64_t total) { m_downSwfTips->Advance(received, total); };
    // A fetch that ended, well or not, leaves no strip behind.
    fetch.finished = [this, reference, readPath, docUrl, size](bool ok) {
        m_downSwfTips->hide();
        if (!ok) {
            PlayMovie(appFile("data/sorry.swf"));
            return;
        }
        emit swfRead(formats::LastUrlSegment(reference));
        PlayMovie(gbk::toPath(readPath));
        m_requests.AddRead(downloads::ReadListName(reference), docUrl, readPath, size);
    };
    if (!m_requests.FetchReadingFile(std::move(fetch), this)) {
        PlayMovie(appFile("data/sorry.swf"));
        return;
    }
    m_downSwfTips->Begin(0);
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

// HEAD, then GET into swf/; the window keeps running all the while. The file is requested and
// stored under the answer's SWF name, the name OpenShiTi then looks for: an answer name
// without "." ("14swf") is the file "swf".
void TuFrmRead::DownAnswer(const std::string &name, const std::string &answerName, const std::string &size)
{
    const std::string swfName = core::SwfNameFromUrl(answerName);
    downloads::SwfFetch fetch;
    fetch.address = downloads::RequestAddress(m_site.base.swf + swfName);
    fetch.folder = appFile("swf/");
    fetch.name = swfName;
    fetch.accept = swf::isWholeMovieFile;
    fetch.headFirst = true;
    fetch.headDone = [this](std::int64_t length) {
        m_downSwfTips->Begin(length);
        m_requests.ShowReadPage();
    };
    fetch.progress = [this](std::int64_t received, std::int64_t total) { m_downSwfTips->Advance(received, total); };
    fetch.finished = [this, name, answerName, size](bool ok) {
        m_answerRunning = false;
        m_downSwfTips->hide();
        if (!ok) {
            SearchAnswer(name);
            return;
        }
        OpenShiTi(answerName, size);
    };
    // Without a site, or for a name that is no plain file name, it is as if the site had no answer.
    m_answerRunning = m_site.reachable() && m_requests.FetchReadingFile(std::move(fetch), this);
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

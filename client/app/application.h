// The application object: owns the client's life cycle. It hands over to a copy that already
// runs, loads the one configuration, composes the site, opens the presence socket, creates the
// main window and the pages and wires them, runs the start-up sequence and the exit sequence, and
// answers the pages' requests of each other.
#pragma once

#include "client/core/catalog/catalog.h"
#include "client/core/configuration.h"
#include "client/core/downloads/downloadcenter.h"
#include "client/core/mypapers/collection.h"
#include "client/core/notebook/notebookstate.h"
#include "client/core/pagerequests.h"
#include "client/core/search/localsearch.h"
#include "client/core/search/paperindex.h"
#include "client/core/site.h"
#include "client/gui/dialogs/frmdowntips.h"
#include "client/gui/mainwindow/frmmain.h"
#include "client/gui/pages/catalog/frmshiti.h"
#include "client/gui/pages/downloads/frmdowncenter.h"
#include "client/gui/pages/mypapers/frmmyshiti.h"
#include "client/gui/pages/notebook/frmnotebook.h"
#include "client/gui/pages/reader/frmread.h"
#include "client/gui/pages/search/frmlocalsearch.h"
#include "client/platform/presencesocket.h"
#include "client/platform/singleinstance.h"
#include "common/jobs.h"
#include "formats/datagram.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

namespace gui {
class TuFrmReadTips;
}

namespace app {

class Application : public QObject, public core::PageRequests {
    Q_OBJECT
public:
    struct Options {
        core::Installation installation;
        std::uint16_t presencePort = presence::kPort; // tests give their own
        QString instanceName; // empty: the one name all copies share
        QString movie; // an absolute path to read at start, or to hand to the copy that runs
    };

    explicit Application(Options options);
    ~Application() override;

    // Hands over to a running copy when there is one and returns false, having created nothing.
    // Otherwise runs the start-up sequence, shows the main window and returns true.
    bool Start();
    // The exit sequence; the client then ends. A failure on the way ends it at once.
    void ExitApp();
    // Opens a list page of the site in the catalog and makes it the active page.
    void OpenListPage(const std::string &address);
    // Reads a movie (a file-system path) in the reader from its first page; a file that is no
    // whole movie is named in a box, and the client goes on.
    void openMovie(const QString &path);

    core::Configuration &config() { return m_config; }
    const core::Site &site() const { return m_site; }
    platform::PresenceSocket &presence() { return m_presence; }
    gui::TuFrmMain *mainWindow() const { return m_mainWindow.get(); }
    downloads::DownloadCenter *downloads() const { return m_downloads.get(); }
    gui::TuFrmShiTi *catalogView() const { return m_catalog.get(); }
    gui::TuFrmDownCenter *downCenter() const { return m_downCenter.get(); }
    gui::TuFrmRead *readView() const { return m_read.get(); }
    gui::TuFrmMyShiTi *myPapersView() const { return m_myShiTi.get(); }
    gui::TuFrmNotebook *notebookView() const { return m_notebookPage.get(); }
    notebook::NotebookState *notebookState() const { return m_notebook.get(); }
    gui::TuFrmDownTips *downTips() const { return m_downTips.get(); }
    search::PaperIndex *paperIndex() const { return m_paperIndex.get(); }

    // core::PageRequests
    bool IsDowned(const QString &name) const override;
    void DeleteDownedByName(const QString &name) override;
    void AddDownload(const core::PaperRef &paper) override;
    void showDownloadingList() override;
    void AddRead(const core::PaperRef &paper) override;
    void OpenShiTi(const core::PaperRef &paper, bool showingReadPage) override;
    void showReadPage() override;
    void ShowAnswer(const core::PaperRef &paper) override;
    void openPaperAt(const core::PaperRef &paper, int page, const QString &words) override;
    void addToMyShiTi(const core::PaperRef &paper) override;
    void examPaper(const core::PaperRef &paper) override;
    void addToNotebook(const notebook::NewItem &item, QObject *receiver, AddedToNotebook added) override;
    void showNotebookItem(std::int64_t id) override;
    void showSiteList(core::SiteList list) override;
    void printDocument(const QString &path) override;
    bool fetchReadingFile(downloads::SwfFetch fetch, QObject *receiver) override;

    // The menu item "设置": the settings dialog, modal, a new one each time.
    void showSetup();
    // Starts the updater and ends the client; says so when the updater is missing.
    void StartUpdater();

signals:
    // The reading-mode prompt is up; tests answer it.
    void readModePromptShown(gui::TuFrmReadTips *prompt);

private:
    bool handOverToRunningCopy();
    void StartUp();
    void FirstRunSetup();
    void createViews();
    void openNotebook();
    void offerUnfinishedExam();
    void examAttempt(const exam::Attempt &attempt);
    void discardExam(std::int64_t attempt);
    void notebookOpened();
    void destroyViews();
    void startPaperIndex();
    void makePaperIndex();
    search::Places indexedPlaces() const;
    void connectMainWindow();
    void showReadModePrompt();
    void search(const QString &words);
    void updateTimer();

    core::Installation m_installation;
    QString m_instanceName;
    QString m_movie;
    core::Configuration m_config;
    core::Site m_site;
    platform::PresenceSocket m_presence;
    platform::InstanceServer m_instanceServer;
    // Long work off the window's thread; every job is cancelled and waited for before the pages go.
    jobs::Runner m_jobs;
    QTimer m_tmrHeart;
    QTimer m_tmrUpdate;
    std::unique_ptr<downloads::DownloadCenter> m_downloads;
    // The pages are the application's; the window shows them and they go before it.
    std::unique_ptr<gui::TuFrmMain> m_mainWindow;
    std::unique_ptr<catalog::Catalog> m_siteCatalog;
    std::unique_ptr<gui::TuFrmShiTi> m_catalog;
    std::unique_ptr<gui::TuFrmDownCenter> m_downCenter;
    std::unique_ptr<gui::TuFrmRead> m_read;
    std::unique_ptr<mypapers::Collection> m_myPapers;
    std::unique_ptr<gui::TuFrmMyShiTi> m_myShiTi;
    std::unique_ptr<notebook::NotebookState> m_notebook;
    std::unique_ptr<gui::TuFrmNotebook> m_notebookPage;
    std::unique_ptr<gui::TuFrmDownTips> m_downTips;
    // Every paper on this computer by its words, kept current in the background, and what the
    // search box's local scope shows of it.
    std::unique_ptr<search::PaperIndex> m_paperIndex;
    std::string m_indexedDownDir;
    std::unique_ptr<search::LocalSearch> m_localSearch;
    std::unique_ptr<gui::TuFrmLocalSearch> m_localResults;
};

} // namespace app

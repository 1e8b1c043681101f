// The window thread's longest stall: the longest gap between two ticks of a 5 ms timer on the
// window's thread (an idle window shows about 5 ms), while the client's own widgets do a long piece
// of work, started the way their page starts it and run until its result is on the screen. Each case
// prints, beside it, the longest gap of the same timer over as long with the window idle, and then
// what the longest stall was spent on: how much of it the window's thread worked (the rest it was not
// running: a busy machine, or a wait) and the longest event it handled. Aim: at most 50 ms.
//   build/default/bench/gui_stall_bench [reader] [import] [notebook] [search]   (all when none is named)
// The cases: opening an 84-page document in the reader; importing an export of about 300 MB on the
// notebook page; opening a notebook of 5,000 items with its check at start-up, as the client opens it
// with its page; scrolling that page through its 5,000 cards (the scroll bar's thumb drawn from top
// to bottom); typing a 6-character query key by key, 120 ms apart, into the local search over 20,000
// indexed pages. The notebook's cases end once the cards' pictures are in. The fixtures are made once
// a run in a temporary folder; setup prints how long each took.
#include "bench/notebook/exampaper.h"
#include "bench/search/examfiles.h"
#include "client/core/configuration.h"
#include "client/core/installation.h"
#include "client/core/notebook/notebook.h"
#include "client/core/notebook/notebookstate.h"
#include "client/core/search/localsearch.h"
#include "client/core/search/paperindex.h"
#include "client/gui/mainwindow/frmmain.h"
#include "client/gui/pages/notebook/cardpictures.h"
#include "client/gui/pages/notebook/frmnotebook.h"
#include "client/gui/pages/reader/frmread.h"
#include "client/gui/pages/search/frmlocalsearch.h"
#include "common/jobs.h"
#include "site/generator.h"
#include "site/movies.h"
#include "site/swfwriter.h"
#include "swf/widget/swfplayerwidget.h"
#include "tests/support/recordedrequests.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <QMetaEnum>
#include <QPointer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

namespace {

using testsupport::RecordedRequests;

constexpr int TickMs = 5;
constexpr qint64 CaseLimitMs = 180000;
const char *const SiteHost = "127.0.0.1:9"; // no site answers: every case works on local files

// What a case waits for: its result shown. Paints tells its watchers of each widget about to be
// painted; a result counts as shown once the widget that shows it, or a widget inside it, is painted
// while the result is ready, since a paint draws what is there at that moment.
class Paints : public QObject {
public:
    std::vector<std::function<void(QWidget *)>> watchers;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            for (const auto &watcher : watchers)
                watcher(static_cast<QWidget *>(watched));
        }
        return false;
    }
};

Paints *paints = nullptr;

// Watches the paints until ready() holds as view, or a widget inside it, is painted.
std::function<bool()> shownWhen(std::function<bool()> ready, std::function<QWidget *()> view)
{
    auto shown = std::make_shared<bool>(false);
    paints->watchers.push_back([=](QWidget *painted) {
        const QWidget *showing = view();
        if (!*shown && showing && (showing == painted || showing->isAncestorOf(painted)) && ready())
            *shown = true;
    });
    return [shown] { return *shown; };
}

// The notebook page's cards are whole once their pictures, drawn on workers, have stopped coming in
// (none for half a second) and the cards were painted after the last one came.
std::function<bool()> cardPicturesIn(const gui::TuFrmNotebook &page)
{
    struct Times {
        QElapsedTimer clock;
        qint64 lastPicture = -1, lastPaint = -1;
    };
    auto times = std::make_shared<Times>();
    times->clock.start();
    QObject::connect(page.findChild<gui::CardPictures *>(), &gui::CardPictures::ready,
        [times] { times->lastPicture = times->clock.nsecsElapsed(); });
    const QWidget *cards = page.cards()->viewport();
    paints->watchers.push_back([times, cards](QWidget *painted) {
        if (cards == painted || cards->isAncestorOf(painted))
            times->lastPaint = times->clock.nsecsElapsed();
    });
    return [times] {
        return times->clock.nsecsElapsed() - times->lastPicture >= 500'000'000 && times->lastPaint > times->lastPicture;
    };
}

// The window thread's own processor time: a gap it spent working, not waiting for a busy machine.
qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// What the window's thread spent its time on: each event it handles is timed. The longest event
// handled from the event loop itself, and the longest handled inside that one, tell which handler a
// stall is spent in.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    struct Handled {
        qint64 ns = 0, cpuNs = 0; // its time, and the window thread's processor time in it
        QString what;
    };
    struct Longest {
        Handled outer, inner;
    };

    void forget() { m_longest = {}; }
    Longest longest() const { return m_longest; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (thread() != QThread::currentThread())
            return QApplication::notify(receiver, event);
        const int depth = m_depth++;
        const Handled innerBefore = m_inner;
        if (depth == 0)
            m_inner = {};
        // The handler may delete the receiver, and the event with it.
        const char *className = receiver->metaObject()->className();
        const QEvent::Type type = event->type();
        const QPointer<QObject> alive(receiver);
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuBefore = threadCpuNs();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 ns = timer.nsecsElapsed(), cpuNs = threadCpuNs() - cpuBefore;
        --m_depth;
        if (depth == 0) {
            if (ns > m_longest.outer.ns)
                m_longest = {{ns, cpuNs, describe(className, alive, type)}, m_inner};
            m_inner = innerBefore;
        } else if (depth == 1 && ns > m_inner.ns) {
            m_inner = {ns, cpuNs, describe(className, alive, type)};
        }
        return handled;
    }

private:
    static QString describe(const char *className, const QPointer<QObject> &receiver, QEvent::Type type)
    {
        const char *typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
        return QStringLiteral("%1 to %2 %3")
            .arg(typeName ? typeName : "event", className, receiver ? receiver->objectName() : QString())
            .trimmed();
    }

    int m_depth = 0;
    Handled m_inner;
    Longest m_longest;
};

struct Run {
    double longestMs = 0;
    double longestCpuMs = 0; // of the window's thread, within the longest gap
    qint64 elapsedMs = 0;
    bool finished = false;
};

// Runs the event loop with the 5 ms timer ticking; start() runs from the loop after two ticks, and
// the loop ends at the first tick at which done() holds, or after limitMs.
Run ticking(const std::function<void()> &start, const std::function<bool()> &done, qint64 limitMs)
{
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(TickMs);
    QElapsedTimer clock;
    qint64 last = 0, longest = 0, lastCpu = threadCpuNs(), longestCpu = 0;
    Run run;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed(), cpu = threadCpuNs();
        if (now - last > longest) {
            longest = now - last;
            longestCpu = cpu - lastCpu;
        }
        last = now;
        lastCpu = cpu;
        if (done()) {
            run.finished = true;
            loop.quit();
        } else if (now / 1'000'000 >= limitMs) {
            loop.quit();
        }
    });
    clock.start();
    ticker.start();
    QTimer::singleShot(2 * TickMs, Qt::PreciseTimer, &loop, start);
    loop.exec();
    run.longestMs = double(longest) / 1e6;
    run.longestCpuMs = double(longestCpu) / 1e6;
    run.elapsedMs = clock.elapsed();
    return run;
}

// Lets what was just shown draw itself and settle before a case begins.
void settle(int ms = 300)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs a case, then the idle reference over as long, and prints both.
void measure(const char *name, const std::function<void()> &start, const std::function<bool()> &shown)
{
    auto *app = static_cast<TimedApplication *>(QCoreApplication::instance());
    app->forget();
    const Run work = ticking(start, shown, CaseLimitMs);
    const TimedApplication::Longest spent = app->longest();
    paints->watchers.clear();
    const Run idle = ticking([] {}, [] { return false; }, std::max<qint64>(work.elapsedMs, 100));
    std::printf("%s: idle %.0f ms, longest stall %.0f ms%s\n", name, idle.longestMs, work.longestMs,
        work.finished ? "" : " (its result was not shown within the limit)");
    auto described = [](const TimedApplication::Handled &handled) {
        return QStringLiteral("%1, %2 ms (%3 ms of work)")
            .arg(handled.what)
            .arg(double(handled.ns) / 1e6, 0, 'f', 0)
            .arg(double(handled.cpuNs) / 1e6, 0, 'f', 0);
    };
    std::printf("  in the longest stall the window's thread worked %.0f ms; its longest event: %s", work.longestCpuMs,
        qPrintable(described(spent.outer)));
    if (spent.inner.ns > 0)
        std::printf(", the longest inside it: %s", qPrintable(described(spent.inner)));
    std::printf("\n");
    std::fflush(stdout);
}

// The first visible window of a type, or null.
template <typename Window> Window *visibleWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<Window *>(widget);
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

double secondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray bytesOf(const std::string &bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

notebook::Places placesIn(const QString &folder)
{
    return {folder + "/notebook.db", folder + "/notebook/"};
}

// --- the fixtures -------------------------------------------------------------------------------

// The installation the client runs over: the site's installation data and its Config.ini.
core::Installation installationIn(const QString &folder)
{
    site::generate(folder + "/site", {site::Profile::Tiny, SiteHost});
    site::install(folder + "/site", folder + "/app", SiteHost, false);
    return core::Installation::portable(folder + "/app");
}

// 84 pages of 24 lines of Latin and Chinese text, a figure on every fourth page.
QString eightyFourPages(const QString &folder)
{
    std::vector<site::MoviePage> pages;
    for (int i = 0; i < 84; ++i) {
        site::MoviePage page {QStringLiteral("第%1页 Page %1").arg(i + 1), {}, i % 4 == 0};
        for (int line = 0; line < 24; ++line)
            page.lines << (line % 2 ? QStringLiteral("已知函数的定义域是全体实数，求函数的最小值，并说明理由。第%1行")
                                    : QStringLiteral("Read the passage below and answer the questions, line %1."))
                              .arg(line + 1);
        pages.push_back(page);
    }
    const QString file = folder + "/documents/84pages.swf";
    writeFile(file, bytesOf(site::pagesMovie(pages, site::figureImage(7))));
    return file;
}

// Grain that a JPEG cannot make small, as on a scanned page.
QImage grain(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xFF000000u | (random.generate() & 0x3F3F3Fu) | 0xC0C0C0u;
    }
    return image;
}

// A scanned paper: a small picture of its own, then four pages of grain at twice the stage's pixels,
// taken from the scans.
QByteArray scannedPaper(int number, const std::vector<QByteArray> &scans)
{
    swf::MovieWriter movie(site::kMovieWidth, site::kMovieHeight, Qt::white);
    const QRectF stage(0, 0, site::kMovieWidth, site::kMovieHeight);
    const QImage own = grain(QSize(240, 150), 1000 + quint32(number));
    std::uint16_t bitmap = movie.defineJpeg(site::jpegOf(own));
    movie.place(movie.defineBitmapRect(bitmap, own.size(), QRectF(QPointF(20, 20), own.size())), 1);
    movie.stopAndShowFrame();
    for (std::size_t page = 0; page < 4; ++page) {
        bitmap = movie.defineJpeg(scans[(std::size_t(number) + page) % scans.size()]);
        movie.remove(1);
        movie.place(movie.defineBitmapRect(bitmap, stage.size() * 2, stage), 1);
        movie.stopAndShowFrame();
    }
    return bytesOf(movie.finish(false));
}

// A notebook whose items' movies add up to about 300 MB, exported with the notebook's export.
QString largeExport(const QString &folder)
{
    constexpr qint64 Wanted = 300LL << 20;
    constexpr int ItemsPerPaper = 10;
    std::vector<QByteArray> scans;
    for (quint32 seed = 1; seed <= 12; ++seed)
        scans.push_back(site::jpegOf(grain(QSize(2 * site::kMovieWidth, 2 * site::kMovieHeight), seed)));
    const notebook::Places places = placesIn(folder + "/exporting");
    notebook::Notebook book(places);
    qint64 total = 0;
    int papers = 0;
    for (; total < Wanted; ++papers) {
        const QString file = folder + QStringLiteral("/scans/paper%1.swf").arg(papers);
        const QByteArray movie = scannedPaper(papers, scans);
        writeFile(file, movie);
        total += movie.size();
        for (int i = 0; i < ItemsPerPaper; ++i) {
            notebook::NewItem item;
            item.question.push_back({file, 1 + i % 4, QRect(600, 600 + (i / 4) * 4000, 10800, 3600),
                QStringLiteral("%1．扫描卷第%2题").arg(i + 1).arg(papers)});
            item.paper = QStringLiteral("扫描卷%1").arg(papers);
            item.category = QStringLiteral("01_011_");
            item.added = QDateTime::currentSecsSinceEpoch();
            book.add(item);
        }
    }
    const QString exported = folder + "/export.pmnb";
    notebook::Notebook::exportTo(places, exported);
    std::printf("  the export: %d scanned papers of 5 pages, %d items, movies %.0f MB, file %.0f MB\n", papers,
        book.count(), double(total) / 1048576.0, double(QFileInfo(exported).size()) / 1048576.0);
    return exported;
}

// A paper of 100 questions on 5 pages, as the notebook benchmark's.
QString examPaper(const QString &folder)
{
    const std::vector<site::MoviePage> pages = benchnotebook::questionPages();
    const QString file = folder + "/exam.swf";
    writeFile(file, bytesOf(site::pagesMovie(pages)));
    return file;
}

// A notebook of 5,000 items on that paper, as the notebook benchmark fills one.
notebook::Places largeNotebook(const QString &folder)
{
    const QString movie = examPaper(folder);
    const QDateTime added(QDate(2025, 3, 3), QTime(9, 0));
    notebook::Notebook book(placesIn(folder + "/large"), added);
    for (int i = 0; i < 5000; ++i) {
        notebook::NewItem item;
        item.question.push_back({movie, i % 5, QRect(1000, 1000 + (i / 5) * 10, 9000, 2400),
            QStringLiteral("%1．已知函数的定义域是全体实数，求第%1个函数的最小值，并说明理由。").arg(i + 1)});
        item.answer.push_back(
            {movie, (i + 1) % 5, QRect(1000, 1000 + (i / 5) * 10, 4000, 400), QStringLiteral("%1．A").arg(i + 1)});
        item.paper = QStringLiteral("2024年中考数学模拟卷%1").arg(i % 40);
        item.category = QStringLiteral("01_011_");
        item.tags << (i % 3 ? QStringLiteral("粗心") : QStringLiteral("不会做"));
        item.added = added.toSecsSinceEpoch() + i;
        book.add(item);
    }
    return placesIn(folder + "/large");
}

// 2,000 reading files of 10 pages of exam text, indexed; returns the installation that holds them
// and a query of 6 Han characters that its pages hold.
std::pair<search::Places, QString> indexedPages(const QString &folder)
{
    const QString app = folder + "/searching";
    for (const char *sub : {"swf", "data", "doc", "list"})
        QDir(app).mkpath(sub);
    benchsearch::ExamText exam;
    QString query;
    for (int i = 0; i < 2000; ++i) {
        const std::vector<QString> pages = benchsearch::examPages(exam);
        for (qsizetype at = 0; query.isEmpty() && at + 6 <= pages.front().size(); ++at) {
            const QString candidate = pages.front().mid(at, 6);
            if (std::all_of(
                    candidate.begin(), candidate.end(), [](QChar c) { return c.script() == QChar::Script_Han; }))
                query = candidate;
        }
        writeFile(
            QStringLiteral("%1/swf/01_01_011_000_000_60_%2年 模拟试卷 第%3套.swf").arg(app).arg(2000 + i % 20).arg(i),
            benchsearch::readingFile(pages));
    }
    const search::Places places = search::Places::ofInstallation(core::Installation::portable(app));
    search::PaperIndex index(places, {false});
    index.scan();
    index.waitUntilComplete(std::chrono::hours(1));
    if (!index.report().error.isEmpty())
        throw std::runtime_error("index: " + index.report().error.toStdString());
    return {places, query};
}

// Makes a fixture and says how long it took.
template <typename Make> auto madeIn(const char *what, Make make)
{
    QElapsedTimer timer;
    timer.start();
    auto made = make();
    std::printf("setup: %s in %.1f s\n", what, secondsOf(timer));
    std::fflush(stdout);
    return made;
}

// --- the cases ----------------------------------------------------------------------------------

void openingInTheReader(const QString &folder)
{
    const auto [installation, document] = madeIn("the installation and the 84-page document",
        [&] { return std::pair(installationIn(folder), eightyFourPages(folder)); });
    RecordedRequests requests;
    jobs::Runner jobs;
    gui::TuFrmRead page(installation, core::Site::fromHost(SiteHost), requests, jobs);
    page.resize(1024, 720);
    page.show();
    settle();
    core::PaperRef paper;
    paper.fullName = document;
    paper.sizeKB = QFileInfo(document).size() / 1024;
    measure(
        "opening the 84-page document in the reader", [&] { page.OpenShiTi(paper); },
        shownWhen([&] { return !page.opening() && page.paperShown() && page.player()->pageCount() == 84; },
            [&] { return page.player(); }));
}

// The chooser's name box filled and its accept button pressed, as a person chooses a file.
void choose(QFileDialog *chooser, const QString &file)
{
    auto *name = chooser->findChild<QLineEdit *>("fileNameEdit");
    name->clear();
    name->insert(file);
    auto *buttons = chooser->findChild<QDialogButtonBox *>("buttonBox");
    for (QAbstractButton *button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->click();
    }
}

void importing(const QString &folder)
{
    const QString exported = madeIn("the 300 MB export", [&] { return largeExport(folder); });
    notebook::NotebookState state(placesIn(folder + "/importing"));
    RecordedRequests requests;
    jobs::Runner jobs;
    gui::TuFrmNotebook page(state, requests, jobs, folder + "/recognition");
    page.resize(890, 540);
    page.show();
    settle();
    page.importNotebook();
    settle();
    auto *chooser = visibleWindow<QFileDialog>();
    if (!chooser)
        throw std::runtime_error("the import opened no file dialog");
    QMessageBox *box = nullptr;
    measure(
        "importing a 300 MB export", [&] { choose(chooser, exported); },
        shownWhen([&] { return box != nullptr; }, [&] { return box = visibleWindow<QMessageBox>(); }));
    if (box) {
        if (!box->text().startsWith(QStringLiteral("导入了")))
            std::printf("  the import said: %s\n", qPrintable(box->text()));
        box->close();
    }
}

// Opening at start-up and scrolling share the page, as the client keeps it.
void theNotebookPage(const QString &folder)
{
    const notebook::Places places = madeIn("the notebook of 5,000 items", [&] { return largeNotebook(folder); });
    RecordedRequests requests;
    jobs::Runner jobs;
    std::unique_ptr<notebook::NotebookState> state;
    std::unique_ptr<gui::TuFrmNotebook> page;
    std::function<bool()> picturesIn;
    const auto opened = shownWhen([&] { return page && state->isOpen() && page->cards()->model()->rowCount() == 5000; },
        [&]() -> QWidget * { return page ? page->cards()->viewport() : nullptr; });
    // As the application opens the notebook and makes its page.
    measure(
        "opening a notebook of 5,000 items with its check at start-up",
        [&] {
            state = std::make_unique<notebook::NotebookState>(places, notebook::NotebookState::OpenLater {});
            page = std::make_unique<gui::TuFrmNotebook>(*state, requests, jobs, folder + "/recognition");
            state->openInBackground(jobs);
            picturesIn = cardPicturesIn(*page);
            page->resize(890, 540);
            page->show();
        },
        [&] { return opened() && picturesIn(); });
    settle();

    // The scroll bar's thumb drawn from the top to the bottom in 250 steps, one every 20 ms.
    QScrollBar *bar = page->cards()->verticalScrollBar();
    constexpr int Steps = 250;
    int step = 0;
    QTimer drag;
    drag.setInterval(20);
    QObject::connect(&drag, &QTimer::timeout, [&] {
        step = std::min(step + 1, Steps);
        bar->setValue(int(qint64(bar->maximum()) * step / Steps));
    });
    const auto atTheBottom =
        shownWhen([&] { return bar->value() == bar->maximum(); }, [&] { return page->cards()->viewport(); });
    picturesIn = cardPicturesIn(*page);
    measure(
        "scrolling the notebook page through 5,000 cards", [&] { drag.start(); },
        [&] { return atTheBottom() && picturesIn(); });
    page.reset();
}

// A key as a person's typing delivers it, a character at a time.
void type(QWidget *box, QChar character)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(box, &release);
}

void typingALocalSearch(const QString &folder)
{
    const core::Installation installation = madeIn("the installation", [&] { return installationIn(folder); });
    const auto [searched, query] = madeIn("20,000 pages generated and indexed", [&] { return indexedPages(folder); });
    core::Configuration config(installation);
    config.load();
    gui::TuFrmMain window(installation, core::Site::fromHost(SiteHost), config);
    std::vector<std::unique_ptr<QWidget>> pages;
    for (int i = 0; i < gui::TuFrmMain::PageCount; ++i)
        pages.push_back(std::make_unique<QWidget>());
    window.setPages(pages[0].get(), pages[1].get(), pages[2].get(), pages[3].get(), pages[4].get());
    // As the application joins the search box, the local search and its results.
    jobs::Runner jobs;
    search::LocalSearch local(searched, jobs);
    RecordedRequests requests;
    gui::TuFrmLocalSearch results(local, requests);
    window.setSearchPanel(&results);
    QObject::connect(&window, &gui::TuFrmMain::localSearchTyped, &local, &search::LocalSearch::setWords);
    window.searchScope()->setCurrentIndex(1);
    window.resize(1100, 720);
    window.show();
    settle();

    int typed = 0;
    QTimer keys;
    keys.setInterval(120);
    auto next = [&] {
        if (typed < query.size())
            type(window.searchBox(), query[typed++]);
    };
    QObject::connect(&keys, &QTimer::timeout, next);
    measure(
        "typing a 6-character query key by key into the local search over 20,000 pages",
        [&] {
            next();
            keys.start();
        },
        shownWhen([&] { return typed == query.size() && local.words() == query && local.resultCount() > 0; },
            [&] { return results.results()->viewport(); }));
    std::printf("  the query %s found %zu pages\n", qPrintable(query), local.resultCount());
}

} // namespace

// gui_stall_bench [reader] [import] [notebook] [search]: the cases named, all when none is.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    Paints watchedPaints;
    paints = &watchedPaints;
    app.installEventFilter(paints);
    const std::vector<std::pair<QString, void (*)(const QString &)>> cases = {{"reader", openingInTheReader},
        {"import", importing}, {"notebook", theNotebookPage}, {"search", typingALocalSearch}};
    const QStringList named = app.arguments().mid(1);
    QElapsedTimer run;
    run.start();
    for (const auto &[name, measured] : cases) {
        if (!named.isEmpty() && !named.contains(name))
            continue;
        QTemporaryDir folder;
        measured(folder.path());
    }
    std::printf("the whole run: %.0f s\n", secondsOf(run));
    return 0;
}

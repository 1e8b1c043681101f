// The question notebook. Prints, each against a reference run in the same process:
// - a notebook of 5,000 items against one of 50: opening it with its check, opening its page and
//   drawing the first screen of cards (the goal: at most 1.5 times), and filtering by text;
// - a practice sheet of 100 questions: writing its PDF against drawing the same boxes to images at
//   the reader's size (the goal: at most 3 times), and its size against the same pages as 300 dpi
//   pictures;
// - adding an item of a movie the notebook keeps already: what it copies, against the first item.
#include "bench/notebook/exampaper.h"
#include "client/core/notebook/notebook.h"
#include "client/core/notebook/notebookstate.h"
#include "client/core/notebook/questions.h"
#include "client/core/notebook/sheet.h"
#include "client/gui/pages/notebook/frmnotebook.h"
#include "site/movies.h"
#include "swf/render.h"
#include "tests/support/recordedrequests.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QDateTime Today(QDate(2025, 3, 3), QTime(9, 0));

QString writeFile(const QString &path, const std::string &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

notebook::Places placesIn(const QString &folder)
{
    return {folder + "/notebook.db", folder + "/notebook/"};
}

void fill(const QString &folder, const QString &movie, int count)
{
    notebook::Notebook book(placesIn(folder), Today);
    for (int i = 0; i < count; ++i) {
        notebook::NewItem item;
        item.question.push_back({movie, i % 8, QRect(1000, 1000 + (i / 8) * 10, 9000, 2400),
            QStringLiteral("%1．已知函数的定义域是全体实数，求第%1个函数的最小值，并说明理由。").arg(i + 1)});
        item.answer.push_back({movie, 8, QRect(1000, 1000 + i * 10, 4000, 400), QStringLiteral("%1．A").arg(i + 1)});
        item.paper = QStringLiteral("2024年中考数学模拟卷%1").arg(i % 40);
        item.category = QStringLiteral("01_011_");
        item.tags << (i % 3 ? QStringLiteral("粗心") : QStringLiteral("不会做"));
        item.added = Today.toSecsSinceEpoch() + i;
        book.add(item);
    }
}

// Milliseconds of the best of a few runs.
template <typename Work> double bestOf(int runs, Work work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void largeAgainstSmall(const QString &folder, const QString &movie)
{
    fill(folder + "/large", movie, 5000);
    fill(folder + "/small", movie, 50);
    // The notebook is opened, with its check, once when the client starts; the view then reads its
    // first screen.
    auto opening = [](const QString &at) { return bestOf(5, [&] { notebook::Notebook book(placesIn(at), Today); }); };
    const double largeOpen = opening(folder + "/large"), smallOpen = opening(folder + "/small");
    std::printf("opening the notebook with its check: 5,000 items %.1f ms, 50 items %.1f ms: %.1fx\n", largeOpen,
        smallOpen, largeOpen / smallOpen);
    // The page as the client shows it: the notebook is held open from start-up (its opening is
    // measured above); showing the page reads its listing again and draws the first screen of cards.
    auto firstScreen = [](const QString &at) {
        notebook::NotebookState state(placesIn(at), [] { return Today.toSecsSinceEpoch(); });
        testsupport::RecordedRequests requests;
        jobs::Runner jobs;
        return bestOf(5, [&] {
            gui::TuFrmNotebook page(state, requests, jobs, QString());
            page.resize(890, 540);
            page.grab();
            // The cards' pictures are drawn on workers; the screen is whole once they are in.
            jobs.waitForIdle();
            QCoreApplication::processEvents();
            page.grab();
        });
    };
    const double large = firstScreen(folder + "/large"), small = firstScreen(folder + "/small");
    std::printf("showing the notebook page and drawing its first screen of cards: 5,000 items %.1f ms, 50 items "
                "%.1f ms: %.2fx (goal: at most 1.5x)\n",
        large, small, large / small);

    auto filtering = [](const QString &at) {
        notebook::Notebook book(placesIn(at), Today);
        notebook::Filter filter;
        filter.text = QStringLiteral("第17个函数");
        return bestOf(5, [&] { book.items(filter); });
    };
    const double largeFilter = filtering(folder + "/large"), smallFilter = filtering(folder + "/small");
    std::printf("filtering by text: 5,000 items %.2f ms, 50 items %.2f ms: %.1fx\n", largeFilter, smallFilter,
        largeFilter / smallFilter);
}

std::vector<notebook::SheetQuestion> sheetOf(const std::string &file)
{
    auto movie = std::make_shared<const swf::Movie>(swf::Movie::parse(QByteArray(file.data(), qsizetype(file.size()))));
    std::vector<notebook::SheetQuestion> questions;
    for (int frame = 0; frame < movie->frameCount(); ++frame) {
        const std::vector<swf::TextLine> lines = swf::frameText(*movie, frame);
        for (const notebook::Question &question : notebook::findQuestions(lines)) {
            if (question.level == notebook::QuestionLevel::Question)
                questions.push_back({{{movie, frame, question.boxes.front(), lines}}, {}});
        }
    }
    return questions;
}

qint64 picturesSize(const QString &pdf, const QString &folder)
{
    QDir(folder).mkpath(".");
    QProcess render;
    render.start("pdftoppm", {"-r", "300", "-png", pdf, folder + "/page"});
    render.waitForFinished(-1);
    if (render.exitCode() != 0)
        return 0;
    // The pictures on PDF pages of their own, as a scan would be kept.
    const QString pictures = folder + "/pictures.pdf";
    QPdfWriter writer(pictures);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    const QStringList pages = QDir(folder).entryList({"page-*.png"}, QDir::Files, QDir::Name);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        const QImage image(folder + "/" + pages[i]);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size())), image);
    }
    painter.end();
    return QFile(pictures).size();
}

void sheetAgainstDrawing(const QString &folder)
{
    const std::string file = site::pagesMovie(benchnotebook::questionPages());
    // Each side reads its own copy of the movie, so that neither finds what the other built.
    const std::vector<notebook::SheetQuestion> drawn = sheetOf(file);
    const std::vector<notebook::SheetQuestion> written = sheetOf(file);
    QElapsedTimer timer;
    timer.start();
    const swf::Renderer renderer(*drawn.front().question.front().movie);
    for (const notebook::SheetQuestion &question : drawn) {
        const notebook::SheetPiece &piece = question.question.front();
        // The reader's size: a stage pixel a screen pixel.
        const QSize size = (piece.box.size() / swf::TwipsPerPixel).toSize();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderer.paint(painter, piece.frame,
            QTransform::fromTranslate(-piece.box.left(), -piece.box.top()) * QTransform::fromScale(0.05, 0.05));
    }
    const double drawing = timer.nsecsElapsed() / 1e6;

    const QString pdf = folder + "/sheet.pdf";
    notebook::SheetOptions options;
    options.answers = false;
    timer.restart();
    const notebook::SheetOutcome outcome = notebook::writeSheet(pdf, written, options);
    const double writing = timer.nsecsElapsed() / 1e6;
    std::printf("practice sheet of %zu questions: PDF %.0f ms (%d pages), drawing the same boxes to images %.0f ms: "
                "%.2fx (goal: at most 3x)\n",
        written.size(), writing, outcome.pages, drawing, writing / drawing);
    const qint64 vectors = QFile(pdf).size();
    const qint64 pictures = picturesSize(pdf, folder + "/pictures");
    if (pictures > 0)
        std::printf("its size: %.1f KB as vectors with its text, %.1f KB as 300 dpi pictures: %.1fx smaller\n",
            vectors / 1024.0, pictures / 1024.0, double(pictures) / double(vectors));
}

void addingAKeptMovie(const QString &folder, const QString &movie)
{
    notebook::Notebook book(placesIn(folder + "/adding"), Today);
    auto add = [&](int frame) {
        notebook::NewItem item;
        item.question.push_back({movie, frame, QRect(1000, 1000, 9000, 2400), QStringLiteral("题")});
        item.added = Today.toSecsSinceEpoch();
        QElapsedTimer timer;
        timer.start();
        const notebook::AddOutcome outcome = book.add(item);
        return std::pair {outcome, timer.nsecsElapsed() / 1e6};
    };
    const auto [first, firstTime] = add(0);
    const auto [second, secondTime] = add(1);
    std::printf("adding an item of a new movie: %d movie copied, %lld bytes, %.1f ms; of a kept movie: %d copied, "
                "%lld bytes, %.1f ms\n",
        first.moviesCopied, static_cast<long long>(first.bytesCopied), firstTime, second.moviesCopied,
        static_cast<long long>(second.bytesCopied), secondTime);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString movie = writeFile(folder.filePath("paper.swf"), site::pagesMovie(benchnotebook::questionPages()));
    largeAgainstSmall(folder.path(), movie);
    sheetAgainstDrawing(folder.path());
    addingAKeptMovie(folder.path(), movie);
    return 0;
}

// Recognition on generated pages of known Latin and Chinese text, written the way a converter
// that cannot name every glyph writes them: some glyphs under private-use codes, some lines
// drawn as pictures. Prints the character error rate on the glyphs recovered and on the words
// read in pictures, the time of recognizing a page against drawing it, the time of a page that
// needs no recognition against the codes' text alone, and memory while reading a long document.
// Then every shared document page as the program reads it by default, per-page median and worst
// time, against the same pages read with OMP_THREAD_LIMIT=1 set by hand; and the character error
// rate of three shared pages (one of two columns) against transcriptions read off their pictures.
#include "bench/swf/rss.h"
#include "site/movies.h"
#include "swf/recognition/textreader.h"
#include "swf/render.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <cstdio>

namespace {

using swf::recognition::PageText;
using swf::recognition::TextReader;

const QStringList LatinLines = {
    QStringLiteral("Read the passage below and answer the questions that follow it."),
    QStringLiteral("The river rose slowly through the night, and by morning the lower fields were under water."),
    QStringLiteral("Farmers moved their sheep to higher ground while the school stayed closed for a week."),
    QStringLiteral("Explain in your own words why the town council decided to build a new bridge."),
    QStringLiteral("Which two facts from the text support the writer's view of the flood?"),
    QStringLiteral("Write a short letter to a friend describing what you would do in such a storm."),
};
const QStringList ChineseLines = {
    QString::fromUtf8("阅读下面的材料，根据要求回答问题。"),
    QString::fromUtf8("已知函数的定义域是全体实数，求函数的最小值，并说明理由。"),
    QString::fromUtf8("下列说法中，正确的是（　　）：物体运动的速度越大，惯性越大。"),
    QString::fromUtf8("请简要说明光合作用的过程，以及它对生物圈的意义。"),
    QString::fromUtf8("根据图表中的数据，分析该地区人口变化的主要原因。"),
    QString::fromUtf8("作文：以“我的一天”为题，写一篇不少于六百字的文章。"),
};
const QStringList LatinPictureLines = {QStringLiteral("Answer all questions in the spaces provided"),
    QStringLiteral("Time allowed: one hour and thirty minutes")};
const QStringList ChinesePictureLines = {
    QString::fromUtf8("注意事项：本试卷共八页"), QString::fromUtf8("考试结束后将答题卡交回")};
// Glyphs the converter could not name: common letters, Han characters and full-width punctuation.
const QString Unnamed = QString::fromUtf8("eorsuwl的是数，。（）：");

QByteArray bytesOf(const std::string &file)
{
    return QByteArray(file.data(), qsizetype(file.size()));
}

std::vector<site::MoviePage> pages(int count, bool withPictures)
{
    std::vector<site::MoviePage> result;
    for (int i = 0; i < count; ++i) {
        const bool chinese = i % 2;
        const QStringList &lines = chinese ? ChineseLines : LatinLines;
        site::MoviePage page {
            chinese ? QString::fromUtf8("第%1页").arg(i + 1) : QStringLiteral("Page %1").arg(i + 1), {}};
        for (int k = 0; k < lines.size(); ++k)
            page.lines << lines[(i + k) % lines.size()];
        if (withPictures)
            page.pictureLines = chinese ? ChinesePictureLines : LatinPictureLines;
        result.push_back(page);
    }
    return result;
}

QString withoutSpaces(QString text)
{
    text.remove(' ');
    text.remove('\n');
    return text;
}

int editDistance(const QString &a, const QString &b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The page's text from one origin: codes with the recovered glyphs, or the picture words.
QString textOf(const PageText &page, bool pictures)
{
    QString text;
    for (const swf::TextLine &line : page.lines) {
        for (qsizetype i = 0; i < line.text.size(); ++i) {
            if ((line.origins[size_t(i)] == swf::TextOrigin::Picture) == pictures)
                text += line.text[i];
        }
    }
    return withoutSpaces(text);
}

struct ErrorCount {
    int errors = 0, characters = 0;
    double rate() const { return characters ? 100.0 * errors / characters : 0; }
};

void errorRates(const std::vector<site::MoviePage> &written)
{
    const QByteArray file = bytesOf(site::pagesMovie(written, {}, Unnamed));
    TextReader reader(std::make_shared<const swf::Movie>(swf::Movie::parse(file)), swf::recognition::movieKey(file));
    // Every page is read once, so that each glyph has all its votes; then the pages are compared.
    for (int frame = 0; frame < int(written.size()); ++frame)
        reader.read(frame);
    ErrorCount glyphs, pictures;
    for (int frame = 0; frame < int(written.size()); ++frame) {
        const PageText page = reader.read(frame);
        const QString truth =
            withoutSpaces(written[size_t(frame)].heading + written[size_t(frame)].lines.join(QString()));
        glyphs.errors += editDistance(truth, textOf(page, false));
        glyphs.characters +=
            int(std::count_if(truth.begin(), truth.end(), [](QChar c) { return Unnamed.contains(c); }));
        const QString pictureTruth = withoutSpaces(written[size_t(frame)].pictureLines.join(QString()));
        pictures.errors += editDistance(pictureTruth, textOf(page, true));
        pictures.characters += int(pictureTruth.size());
    }
    std::printf("character error rate, glyphs without a code: %.2f %% (%d of %d)\n", glyphs.rate(), glyphs.errors,
        glyphs.characters);
    std::printf("character error rate, words in pictures:     %.2f %% (%d of %d)\n", pictures.rate(), pictures.errors,
        pictures.characters);
}

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void recognitionAgainstDrawing(const std::vector<site::MoviePage> &written)
{
    const QByteArray file = bytesOf(site::pagesMovie(written, {}, Unnamed));
    const auto movie = std::make_shared<const swf::Movie>(swf::Movie::parse(file));
    const QSize size(site::kMovieWidth, site::kMovieHeight);
    QElapsedTimer timer;
    timer.start();
    for (int frame = 0; frame < movie->frameCount(); ++frame)
        swf::renderFrame(*movie, frame, size, Qt::white);
    const double drawing = msSince(timer);
    TextReader reader(movie, swf::recognition::movieKey(file));
    timer.restart();
    for (int frame = 0; frame < movie->frameCount(); ++frame)
        reader.read(frame);
    const double recognition = msSince(timer);
    const int count = movie->frameCount();
    std::printf("recognition per page %.0f ms, drawing it %.1f ms: %.1fx\n", recognition / count, drawing / count,
        recognition / drawing);
}

void unneededRecognitionAgainstCodes()
{
    std::vector<site::MoviePage> written = pages(4, false);
    const QByteArray file = bytesOf(site::pagesMovie(written));
    const auto movie = std::make_shared<const swf::Movie>(swf::Movie::parse(file));
    TextReader reader(movie, swf::recognition::movieKey(file));
    constexpr int Rounds = 200;
    QElapsedTimer timer;
    double codes = 0, whole = 0;
    for (int round = 0; round < Rounds; ++round) {
        timer.start();
        for (int frame = 0; frame < movie->frameCount(); ++frame)
            swf::frameText(*movie, frame);
        codes += msSince(timer);
        timer.start();
        for (int frame = 0; frame < movie->frameCount(); ++frame)
            reader.read(frame);
        whole += msSince(timer);
    }
    const double perPage = Rounds * movie->frameCount();
    std::printf("page needing no recognition %.3f ms, codes' text alone %.3f ms: %.2fx\n", whole / perPage,
        codes / perPage, whole / codes);
}

// Memory is flat in pages when a second reading of the whole document, by a reader of its own,
// ends where the first one did: what grows is the recognizers' and the allocator's working set,
// reached within the first pages, not anything kept per page.
void memoryOverALongDocument()
{
    const std::vector<site::MoviePage> written = pages(84, true);
    const QByteArray file = bytesOf(site::pagesMovie(written, {}, Unnamed));
    const auto movie = std::make_shared<const swf::Movie>(swf::Movie::parse(file));
    // The movie keeps decoded pictures up to its budget for revisiting pages; that part is shown apart.
    std::printf("84-page document, peak RSS (of it pictures kept) after page:");
    for (int round = 1; round <= 2; ++round) {
        TextReader reader(movie, swf::recognition::movieKey(file));
        for (int frame = 0; frame < 84; ++frame) {
            reader.read(frame);
            if (frame == 9 || frame == 41 || frame == 83)
                std::printf(" %s%d: %.0f MB (%.0f MB)", round == 2 ? "again " : "", frame + 1, peakRssMb(),
                    movie->pictureBytes() / 1048576.0);
        }
    }
    std::printf("\n");
}

QFileInfoList sharedPages()
{
    QDir dir(QStringLiteral(PEMRA_TESTDATA_DIR "/swf/documents"));
    QFileInfoList pages = dir.entryInfoList({QStringLiteral("*.swf")}, QDir::Files);
    std::sort(pages.begin(), pages.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.baseName().section('_', -1).toInt() < b.baseName().section('_', -1).toInt();
    });
    return pages;
}

// One line a page: its name, the milliseconds its reading took as `pemra-tool swf text` reads it
// (loading the movie and the recognizer included), and whether it was read in full.
void printSharedPageTimes()
{
    for (const QFileInfo &page : sharedPages()) {
        QElapsedTimer timer;
        timer.start();
        QFile file(page.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        TextReader reader(
            std::make_shared<const swf::Movie>(swf::Movie::parse(bytes)), swf::recognition::movieKey(bytes));
        const bool complete = reader.read(0).complete;
        std::printf("%s %.0f %d\n", qPrintable(page.baseName()), msSince(timer), int(complete));
        std::fflush(stdout);
    }
}

struct PageTimes {
    std::vector<std::pair<QString, double>> pages; // name, milliseconds
    int overBudget = 0;

    void keepQuicker(const PageTimes &other)
    {
        if (pages.empty()) {
            *this = other;
            return;
        }
        for (size_t i = 0; i < pages.size() && i < other.pages.size(); ++i)
            pages[i].second = std::min(pages[i].second, other.pages[i].second);
        overBudget = std::max(overBudget, other.overBudget);
    }
    double median() const
    {
        std::vector<double> ms;
        for (const auto &[name, time] : pages)
            ms.push_back(time);
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    std::pair<QString, double> worst() const
    {
        auto it = std::max_element(
            pages.begin(), pages.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
        return it == pages.end() ? std::pair<QString, double> {} : *it;
    }
};

// This program run again to read the shared pages; the OpenMP runtime reads its environment only
// when it is loaded, so the reference run with the variable set needs a process of its own.
PageTimes sharedPageTimes(const QString &program, const QProcessEnvironment &environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(program, {QStringLiteral("--shared-page-times")});
    child.waitForFinished(-1);
    PageTimes times;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3)
            continue;
        times.pages.emplace_back(QString::fromUtf8(fields[0]), fields[1].toDouble());
        times.overBudget += fields[2] == "0";
    }
    return times;
}

void printTimes(const char *how, const PageTimes &times)
{
    const auto [worstPage, worst] = times.worst();
    std::printf("shared pages (%zu) %s: median %.0f ms, worst %.0f ms (%s), %d over budget\n", times.pages.size(), how,
        times.median(), worst, qPrintable(worstPage), times.overBudget);
}

// Letters compared without case and without spaces, as find and search compare them; the
// transcriptions give each page in the order a person reads it, so the order counts too.
void sharedPageErrorRates()
{
    ErrorCount all;
    std::printf("character error rate against a transcription:");
    for (const char *name : {"tourismnz2008_14", "tourismnz2008_22", "tourismnz2008_25"}) {
        QFile movie(QStringLiteral(PEMRA_TESTDATA_DIR "/swf/documents/%1.swf").arg(name));
        QFile transcription(QStringLiteral(PEMRA_TRANSCRIPTIONS_DIR "/%1.txt").arg(name));
        if (!movie.open(QIODevice::ReadOnly) || !transcription.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = movie.readAll();
        TextReader reader(
            std::make_shared<const swf::Movie>(swf::Movie::parse(bytes)), swf::recognition::movieKey(bytes));
        const QString read = withoutSpaces(swf::joinedText(reader.read(0).lines)).toCaseFolded();
        const QString truth = withoutSpaces(QString::fromUtf8(transcription.readAll())).toCaseFolded();
        const ErrorCount page {editDistance(truth, read), int(truth.size())};
        std::printf(" %s %.2f %% (%d of %d);", name, page.rate(), page.errors, page.characters);
        all.errors += page.errors;
        all.characters += page.characters;
    }
    std::printf(" all %.2f %%\n", all.rate());
}

// Each page's quicker of two readings, the two runs taken in turn, so that a passing load on the
// machine falls on neither alone.
void sharedPagesAgainstOneThreadByHand(const QString &program)
{
    QProcessEnvironment byDefaultEnvironment = QProcessEnvironment::systemEnvironment();
    byDefaultEnvironment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    QProcessEnvironment byHandEnvironment = byDefaultEnvironment;
    byHandEnvironment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    PageTimes byDefault, byHand;
    for (int round = 0; round < 2; ++round) {
        byDefault.keepQuicker(sharedPageTimes(program, byDefaultEnvironment));
        byHand.keepQuicker(sharedPageTimes(program, byHandEnvironment));
    }
    if (byDefault.pages.empty() || byHand.pages.empty()) {
        std::printf("shared pages: none under %s/swf/documents\n", PEMRA_TESTDATA_DIR);
        return;
    }
    printTimes("by default", byDefault);
    printTimes("with OMP_THREAD_LIMIT=1", byHand);
    std::printf("by default against OMP_THREAD_LIMIT=1: median %.2fx, worst %.2fx\n",
        byDefault.median() / byHand.median(), byDefault.worst().second / byHand.worst().second);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--shared-page-times"))) {
        printSharedPageTimes();
        return 0;
    }
    const std::vector<site::MoviePage> written = pages(8, true);
    errorRates(written);
    recognitionAgainstDrawing(written);
    unneededRecognitionAgainstCodes();
    resetPeakRss();
    memoryOverALongDocument();
    sharedPageErrorRates();
    sharedPagesAgainstOneThreadByHand(app.applicationFilePath());
    return 0;
}

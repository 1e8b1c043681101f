// pemra-tool notebook: the question notebook of an installation, for scripts and tests: the
// questions a page offers, adding, listing, finding, reviewing, practice sheets, export, import
// and the check.
#include "client/core/notebook/notebook.h"
#include "client/core/notebook/questions.h"
#include "client/core/notebook/sheet.h"
#include "swf/recognition/recognitioncache.h"
#include "swf/recognition/textreader.h"
#include "tools/datafolder.h"
#include "tools/toolcommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <map>

namespace {

// Printed to stderr with status 2 whenever a subcommand gets arguments it cannot take.
const char *const Usage =
    "usage: pemra-tool notebook [--data DIR] questions MOVIE [--frame N]\n"
    "       pemra-tool notebook [--data DIR] add MOVIE --frame N --rect X,Y,W,H [--frame N --rect ...]\n"
    "           [--answer MOVIE [--frame N --rect X,Y,W,H ...]] [--tag T]... [--note TEXT] [--paper NAME]\n"
    "           [--category C]\n"
    "       pemra-tool notebook [--data DIR] list | find TEXT | review ID again|hard|good|easy [--at ISO-TIME]\n"
    "       pemra-tool notebook [--data DIR] sheet OUT.pdf [--tag T] [--due] [--answers] [--space] [--title T]\n"
    "       pemra-tool notebook [--data DIR] export FILE | import FILE | check\n";

// Listings go to stdout as UTF-8, one line per call.
void print(const QString &line)
{
    std::fputs((line + '\n').toUtf8().constData(), stdout);
}

// Errors and notebook open reports go to stderr with the pemra-tool prefix, keeping stdout for the
// lines scripts read.
void printError(const QString &line)
{
    std::fputs(("pemra-tool: " + line + '\n').toUtf8().constData(), stderr);
}

// Collapses whitespace first, then cuts to length characters plus an ellipsis. A 50-character text
// becomes its first 40 plus "…"; one of exactly 40 is kept whole.
QString oneLine(const QString &text, int length = 40)
{
    const QString line = text.simplified();
    return line.size() > length ? line.left(length) + QStringLiteral("…") : line;
}

// Seconds since the epoch printed as a UTC ISO time; 0 gives 1970-01-01T00:00:00Z.
QString isoTime(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

// Each value is rounded to an integer: (10.4, 20.6, 100, 50) prints 10,21,100,50.
QString boxText(const QRectF &box)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(qRound(box.x()))
        .arg(qRound(box.y()))
        .arg(qRound(box.width()))
        .arg(qRound(box.height()));
}

// A movie's pages read as the reader reads them: their codes' text, with recognition where it is
// needed (its results kept in the installation's cache).
class Pages {
public:
    // cacheFolder is handed to each reader this creates, so recognition results for every movie go
    // to one folder.
    explicit Pages(QString cacheFolder)
        : m_cacheFolder(std::move(cacheFolder))
    {
    }

    // Throws std::runtime_error when the movie cannot be read or has no such frame (0-based).
    std::vector<swf::TextLine> text(const QString &movieFile, int frame)
    {
        // sourceOf has already thrown for a frame out of range, so read is only given valid
        // frames.
        const Source &source = sourceOf(movieFile, frame);
        return source.reader->read(frame).lines;
    }
    // Frame 0 is used only to load the movie, so a movie with no frames throws here instead of
    // returning 0.
    int frameCount(const QString &movieFile) { return sourceOf(movieFile, 0).movie->frameCount(); }
    std::vector<QRectF> figures(const QString &movieFile, int frame)
    {
        return notebook::figuresOf(*sourceOf(movieFile, frame).movie, frame);
    }

private:
    // One loaded movie and the reader built on it; the movie is held through a shared_ptr that is
    // also passed to the reader.
    struct Source {
        std::shared_ptr<const swf::Movie> movie;
        std::unique_ptr<swf::recognition::TextReader> reader;
    };

    const Source &sourceOf(const QString &movieFile, int frame)
    {
        // operator[] inserts an empty Source for an unseen file, and a null movie marks it as not
        // loaded. If opening or parsing throws, the empty entry stays and the next call tries
        // again.
        Source &source = m_sources[movieFile];
        if (!source.movie) {
            QFile file(movieFile);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read " + movieFile.toStdString());
            const QByteArray bytes = file.readAll();
            source.movie = std::make_shared<const swf::Movie>(swf::Movie::parse(bytes));
            source.reader = std::make_unique<swf::recognition::TextReader>(
                source.movie, swf::recognition::movieKey(bytes), m_cacheFolder);
        }
        // The message counts frames from 1, so frame 0 is reported as frame 1.
        if (frame < 0 || frame >= source.movie->frameCount())
            throw std::runtime_error(QStringLiteral("%1 has no frame %2").arg(movieFile).arg(frame + 1).toStdString());
        return source;
    }

    QString m_cacheFolder;
    // Keyed by the file name as given, so within one Pages each movie is read and parsed once
    // however many frames are asked for.
    std::map<QString, Source> m_sources;
};

// The installation chosen by --data and the arguments left after the subcommand name.
struct Context {
    core::Installation installation;
    QStringList args;
};

// Lost items as "paper: text" joined by "; ".
QString lostItems(const std::vector<notebook::ItemSummary> &lost)
{
    QStringList lines;
    for (const notebook::ItemSummary &item : lost)
        lines << item.paper + QStringLiteral(": ") + item.text.simplified();
    return lines.join(QStringLiteral("; "));
}

// Opens the installation's notebook and reports on stderr what opening did: an upgrade and where
// the old file was copied, a restore from a copy and what was lost, or a fresh start after a
// damaged file was set aside. The book is returned in every case.
std::unique_ptr<notebook::Notebook> openNotebook(const Context &context)
{
    auto book = std::make_unique<notebook::Notebook>(notebook::Places::ofInstallation(context.installation));
    const notebook::OpenReport &report = book->openReport();
    if (report.upgradedFrom)
        printError(QStringLiteral("upgraded from version %1; the file as it was: %2")
                       .arg(report.upgradedFrom)
                       .arg(report.upgradeCopy));
    // lostUnknown wins over any lost list. With neither set, nothing follows the item count.
    if (report.outcome == notebook::OpenReport::Outcome::Restored) {
        printError(QStringLiteral("the notebook was %1; restored from %2 with %3 items%4")
                       .arg(report.setAside.isEmpty()
                               ? QStringLiteral("missing")
                               : QStringLiteral("set aside as %1 (%2)").arg(report.setAside, report.problemDetail))
                       .arg(report.restoredFrom)
                       .arg(report.itemsKept)
                       .arg(report.lostUnknown       ? QStringLiteral("; the changes after the copy are lost")
                               : report.lost.empty() ? QString()
                                                     : QStringLiteral("; lost: ") + lostItems(report.lost)));
    } else if (report.outcome == notebook::OpenReport::Outcome::StartedEmpty) {
        printError(QStringLiteral("the notebook was set aside as %1 (%2); no good copy, started empty")
                       .arg(report.setAside, report.problemDetail));
    }
    return book;
}

void printItem(const notebook::Item &item)
{
    // An item never reviewed shows "新", otherwise its review count; "已掌握" replaces either once the
    // memory counts as mastered.
    QString state = item.reviews == 0 ? QStringLiteral("新") : QStringLiteral("复习%1次").arg(item.reviews);
    if (notebook::mastered(item.memory))
        state = QStringLiteral("已掌握");
    print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
              .arg(item.id)
              .arg(isoTime(item.due), state, item.tags.join(','), oneLine(item.paper), oneLine(item.text())));
}

// questions: --frame is 1-based and default 1, and it is turned 0-based for Pages. A later bare
// argument replaces the movie, and a non-number after --frame reads as 0 and is refused.
int questions(const Context &context)
{
    QString movie;
    int frame = 1;
    for (qsizetype i = 0; i < context.args.size(); ++i) {
        if (context.args[i] == "--frame" && i + 1 < context.args.size())
            frame = context.args[++i].toInt();
        else
            movie = context.args[i];
    }
    if (movie.isEmpty() || frame < 1) {
        std::fputs(Usage, stderr);
        return 2;
    }
    Pages pages(context.installation.pageTextCacheDir());
    const std::vector<notebook::Question> found =
        notebook::findQuestions(pages.text(movie, frame - 1), pages.figures(movie, frame - 1));
    // A question at the page's end may go on at the top of the next page: its piece there.
    QString goesOn;
    // This runs only when a next page exists; the 1-based frame, used as a 0-based index, names
    // that next page.
    if (frame < pages.frameCount(movie)) {
        if (const std::optional<QRectF> rest =
                notebook::carriedOver(pages.text(movie, frame), pages.figures(movie, frame)))
            goesOn = QStringLiteral("\tgoes on at page %1: %2").arg(frame + 1).arg(boxText(*rest));
    }
    for (const notebook::Question &question : found) {
        QStringList boxes;
        for (const QRectF &box : question.boxes)
            boxes << boxText(box);
        // The level's integer value sets the indent, so level 2 puts two spaces before the number.
        // goesOn is shown only for questions that reach the page's end.
        print(QStringLiteral("%1%2\t%3\t%4%5")
                  .arg(QString(int(question.level), u' '), question.number, boxes.join(';'), oneLine(question.text),
                      question.reachesPageEnd ? goesOn : QString()));
    }
    // Status 1 when the page offers no question, so scripts can tell an empty page from a
    // failure-free listing.
    return found.empty() ? 1 : 0;
}

// Parses "X,Y,W,H" with spaces allowed around each part. Width and height must be positive, so
// "0,0,0,10" is refused, while a negative X or Y is accepted.
std::optional<QRect> rectOf(const QString &text)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

// The answer in the answer sheet numbered like the question the piece shows most of.
std::optional<notebook::NewPiece> answerOf(Pages &pages, const notebook::NewPiece &question, const QString &answerMovie)
{
    // Picks the question-level candidate whose bounds overlap the piece's box most. Other levels
    // are skipped, and on a tie the earlier candidate stays, since only a strictly larger area
    // replaces it. With no overlap at all, shown stays null.
    const notebook::Question *shown = nullptr;
    double shownArea = 0;
    const std::vector<notebook::Question> found =
        notebook::findQuestions(pages.text(question.movieFile, question.frame));
    for (const notebook::Question &candidate : found) {
        const QRectF common = candidate.bounds().intersected(QRectF(question.box));
        if (candidate.level == notebook::QuestionLevel::Question && common.width() * common.height() > shownArea) {
            shown = &candidate;
            shownArea = common.width() * common.height();
        }
    }
    if (!shown)
        return std::nullopt;
    // Every page of the answer movie is read, loading it through the same Pages cache as the
    // question.
    std::vector<std::vector<swf::TextLine>> answerPages;
    for (int frame = 0; frame < pages.frameCount(answerMovie); ++frame)
        answerPages.push_back(pages.text(answerMovie, frame));
    const std::optional<notebook::FoundAnswer> answer = notebook::answerFor(shown->number, answerPages);
    if (!answer)
        return std::nullopt;
    // Only the first box of the found answer is used. Its text is left empty and is filled in
    // later by add.
    return notebook::NewPiece {answerMovie, answer->page, answer->answer.boxes.front().toAlignedRect(), {}};
}

// Arguments are read in order: a bare argument names the question movie, and each --rect adds a
// piece on the movie and frame in effect at that point. --answer switches later --rect boxes to
// the answer movie and resets the frame to 1. A --rect before any movie is a usage error.
int add(const Context &context)
{
    notebook::NewItem item;
    QString movie;
    bool inAnswer = false;
    int frame = 1;
    const QStringList &args = context.args;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--frame" && hasValue) {
            frame = args[++i].toInt();
        } else if (args[i] == "--rect" && hasValue) {
            const std::optional<QRect> box = rectOf(args[++i]);
            if (!box || movie.isEmpty() || frame < 1) {
                std::fputs(Usage, stderr);
                return 2;
            }
            (inAnswer ? item.answer : item.question).push_back({movie, frame - 1, *box, {}});
        } else if (args[i] == "--answer" && hasValue) {
            movie = args[++i];
            inAnswer = true;
            frame = 1;
        } else if (args[i] == "--tag" && hasValue) {
            item.tags << args[++i];
        } else if (args[i] == "--note" && hasValue) {
            item.note = args[++i];
        } else if (args[i] == "--paper" && hasValue) {
            item.paper = args[++i];
        } else if (args[i] == "--category" && hasValue) {
            item.category = args[++i];
        } else if (movie.isEmpty() && !args[i].startsWith("--")) {
            movie = args[i];
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (item.question.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // The paper defaults to the first question movie's file name without its last suffix:
    // "mock1.swf" gives "mock1".
    if (item.paper.isEmpty())
        item.paper = QFileInfo(item.question.front().movieFile).completeBaseName();
    Pages pages(context.installation.pageTextCacheDir());
    QString foundAnswer;
    // --answer without any --rect asks for the answer to be found by the question's number. If
    // none is found, the command exits 1 before the notebook is opened.
    if (inAnswer && item.answer.empty()) {
        const std::optional<notebook::NewPiece> answer = answerOf(pages, item.question.front(), movie);
        if (!answer) {
            printError(QStringLiteral("no answer numbered like the question in %1").arg(movie));
            return 1;
        }
        item.answer.push_back(*answer);
        foundAnswer = QStringLiteral("answer found on page %1 at %2").arg(answer->frame + 1).arg(boxText(answer->box));
    }
    // Each piece's text is the page text inside its box, read through the same Pages, so each
    // movie is parsed once.
    for (auto *pieces : {&item.question, &item.answer}) {
        for (notebook::NewPiece &piece : *pieces)
            piece.text = notebook::textInside(pages.text(piece.movieFile, piece.frame), piece.box);
    }
    // The time added, stamped in seconds since the epoch.
    item.added = QDateTime::currentSecsSinceEpoch();
    const notebook::AddOutcome outcome = openNotebook(context)->add(item);
    // A duplicate reports the id it is already kept under instead of a new one.
    if (outcome.duplicate)
        print(QStringLiteral("already kept as %1").arg(outcome.id));
    else
        print(QStringLiteral("added %1\t%2 movies copied").arg(outcome.id).arg(outcome.moviesCopied));
    if (!foundAnswer.isEmpty())
        print(foundAnswer);
    return 0;
}

// Serves both list and find; an empty text lists every item. Only a find with no match exits 1,
// while an empty list exits 0.
int list(const Context &context, const QString &text)
{
    notebook::Filter filter;
    filter.text = text;
    const std::vector<notebook::Item> items = openNotebook(context)->items(filter);
    for (const notebook::Item &item : items)
        printItem(item);
    return items.empty() && !text.isEmpty() ? 1 : 0;
}

int review(const Context &context)
{
    const QStringList &args = context.args;
    static const std::map<QString, notebook::Rating> ratings {{"again", notebook::Rating::Again},
        {"hard", notebook::Rating::Hard}, {"good", notebook::Rating::Good}, {"easy", notebook::Rating::Easy}};
    bool idOk = false;
    // idOk stays false with fewer than two arguments, so the check below stops at !idOk before it
    // reads args[1].
    const std::int64_t id = args.size() >= 2 ? args[0].toLongLong(&idOk) : 0;
    std::int64_t at = QDateTime::currentSecsSinceEpoch();
    // An ISO time after --at replaces the current time as the moment of review; an unreadable one
    // stops with status 2.
    if (args.size() == 4 && args[2] == "--at") {
        const QDateTime time = QDateTime::fromString(args[3], Qt::ISODate);
        if (!time.isValid()) {
            printError(QStringLiteral("not a time: %1").arg(args[3]));
            return 2;
        }
        at = time.toSecsSinceEpoch();
    }
    if (!idOk || !ratings.count(args[1]) || (args.size() != 2 && args.size() != 4)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // Prints the next due time in UTC ISO form and the interval in days, with "已掌握" added when the
    // new memory counts as mastered.
    const notebook::Scheduled next = openNotebook(context)->review(id, ratings.at(args[1]), at);
    print(QStringLiteral("due %1\tinterval %2 days%3")
              .arg(isoTime(next.due))
              .arg(next.intervalDays)
              .arg(notebook::mastered(next.memory) ? QStringLiteral("\t已掌握") : QString()));
    return 0;
}

int sheet(const Context &context)
{
    const QStringList &args = context.args;
    QString out;
    notebook::Filter filter;
    notebook::SheetOptions options;
    // --due keeps the items due at the moment of the call, and a repeated --tag keeps the last
    // one. A second bare argument is a usage error, since only one output path is taken.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--tag" && i + 1 < args.size())
            filter.tag = args[++i];
        else if (args[i] == "--title" && i + 1 < args.size())
            options.title = args[++i];
        else if (args[i] == "--due")
            filter.dueAt = QDateTime::currentSecsSinceEpoch();
        else if (args[i] == "--answers")
            options.answers = true;
        else if (args[i] == "--space")
            options.writingSpace = true;
        else if (out.isEmpty() && !args[i].startsWith("--"))
            out = args[i];
        else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (out.isEmpty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::unique_ptr<notebook::Notebook> book = openNotebook(context);
    const std::vector<notebook::Item> items = book->items(filter);
    // No matching item gives status 1, and no file is written.
    if (items.empty()) {
        printError(QStringLiteral("no item to put on a sheet"));
        return 1;
    }
    // sheetQuestions gathers the items' page pieces using the installation's cache folder before
    // writeSheet lays out the PDF. A failed write reports its error with status 1.
    const notebook::SheetOutcome outcome = notebook::writeSheet(
        out, notebook::sheetQuestions(*book, items, context.installation.pageTextCacheDir()), options);
    if (!outcome.written) {
        printError(outcome.error);
        return 1;
    }
    print(QStringLiteral("%1 questions on %2 pages written to %3").arg(items.size()).arg(outcome.pages).arg(out));
    return 0;
}

// Prints each problem and exits 1, or prints "ok" with the item count and exits 0.
int check(const Context &context)
{
    const std::unique_ptr<notebook::Notebook> book = openNotebook(context);
    const QStringList problems = book->check();
    for (const QString &problem : problems)
        print(problem);
    if (problems.isEmpty())
        print(QStringLiteral("ok\t%1 items").arg(book->count()));
    return problems.isEmpty() ? 0 : 1;
}

int run(const QStringList &all)
{
    QStringList args = all;
    // --data must come before the subcommand, because installationOf looks only at the front of
    // args.
    const core::Installation installation = tool::installationOf(args);
    if (args.isEmpty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const QString command = args.takeFirst();
    const Context context {installation, args};
    try {
        if (command == "questions")
            return questions(context);
        if (command == "add")
            return add(context);
        // list and check take no further arguments, and export and import take exactly one. Any
        // other shape falls through to the usage text with status 2.
        if (command == "list" && args.isEmpty())
            return list(context, {});
        if (command == "find" && !args.isEmpty())
            return list(context, args.join(' '));
        if (command == "review")
            return review(context);
        if (command == "sheet")
            return sheet(context);
        if (command == "export" && args.size() == 1) {
            // Both export and import open the notebook first, so any open report is printed before
            // they run.
            notebook::Notebook::exportTo(openNotebook(context)->places(), args[0]);
            print(QStringLiteral("exported to %1").arg(args[0]));
            return 0;
        }
        if (command == "import" && args.size() == 1) {
            const notebook::ImportOutcome outcome =
                notebook::Notebook::importFrom(openNotebook(context)->places(), args[0]);
            print(QStringLiteral("%1 added, %2 already kept").arg(outcome.added).arg(outcome.duplicates));
            return 0;
        }
        if (command == "check" && args.isEmpty())
            return check(context);
    } catch (const notebook::ImportRefused &refused) {
        // A refused import names its file and says that nothing was changed; other errors print
        // their what() text. Both exit 1.
        printError(
            QStringLiteral("%1 无法导入（%2），未做任何改动。").arg(refused.file(), QString::fromUtf8(refused.what())));
        return 1;
    } catch (const std::exception &error) {
        printError(QString::fromUtf8(error.what()));
        return 1;
    }
    std::fputs(Usage, stderr);
    return 2;
}

// Adds notebook to the command list that main matches by name and prints in its usage.
const tool::Registration registration {{
    "notebook",
    "  notebook [--data DIR] questions MOVIE [--frame N]\n"
    "                                 the questions a page offers, one a line: level (indent) and number,\n"
    "                                 boxes in stage twips (x,y,w,h;...), the start of the text, and where\n"
    "                                 a question at the page's end goes on at the top of the next page\n"
    "  notebook [--data DIR] add MOVIE --frame N --rect X,Y,W,H [--frame N --rect ...]\n"
    "           [--answer MOVIE [--frame N --rect ...]] [--tag T]... [--note TEXT] [--paper NAME]\n"
    "                                 keeps a question (and its answer) in the notebook of the installation\n"
    "                                 in DIR (default: the tool's own folder); an answer sheet without a box\n"
    "                                 gives the answer numbered like the question\n"
    "  notebook [--data DIR] list | find TEXT\n"
    "                                 items, one a line: id, due time, state, tags, paper, text\n"
    "  notebook [--data DIR] review ID again|hard|good|easy [--at ISO-TIME]\n"
    "                                 rates an item; prints its next due time and interval\n"
    "  notebook [--data DIR] sheet OUT.pdf [--tag T] [--due] [--answers] [--space] [--title T]\n"
    "                                 a practice sheet of the items as a vector PDF\n"
    "  notebook [--data DIR] export FILE | import FILE | check",
    run,
    true,
}};

} // namespace

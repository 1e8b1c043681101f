// pemra-tool exam: the mock exam's key as it is read from an answer sheet (recognition reading
// picture pages), answers marked against it, and the attempts kept in an installation.
#include "client/core/exam/attempts.h"
#include "client/core/exam/key.h"
#include "client/core/exam/marking.h"
#include "swf/recognition/recognitioncache.h"
#include "swf/recognition/textreader.h"
#include "tools/datafolder.h"
#include "tools/toolcommand.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Printed to stderr by usage() for any malformed call; the longer per-command help is in the
// registration text at the end.
const char *const Usage = "usage: pemra-tool exam key SHEET.swf [--paper PAPER.swf] [--cache FOLDER]\n"
                          "       pemra-tool exam mark --key SHEET.swf --answers \"1=B,2=AC,11=T,12=3/4\"\n"
                          "           [--paper PAPER.swf] [--cache FOLDER]\n"
                          "       pemra-tool exam [--data DIR] history [PAPER]\n";

// Writes one line to stdout as UTF-8, so non-Latin text in keys and answers reaches the output
// intact.
void print(const QString &line)
{
    std::fputs((line + '\n').toUtf8().constData(), stdout);
}

int usage()
{
    // Every malformed call ends with exit status 2 through here.
    std::fputs(Usage, stderr);
    return 2;
}

// Every page's whole text, recognition reading what the codes do not give. Throws
// std::runtime_error when the movie cannot be read.
exam::Pages pagesOf(const QString &movieFile, const QString &cacheFolder)
{
    QFile file(movieFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + movieFile.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    const auto movie = std::make_shared<const swf::Movie>(swf::Movie::parse(bytes));
    // The reader is keyed by movieKey of the raw bytes and given cacheFolder, which is empty when
    // no --cache was passed.
    swf::recognition::TextReader reader(movie, swf::recognition::movieKey(bytes), cacheFolder);
    exam::Pages pages;
    for (int frame = 0; frame < movie->frameCount(); ++frame) {
        swf::recognition::PageText page = reader.read(frame);
        // A page's note goes to stderr with the 1-based page number, but its lines are still kept,
        // so pages holds one entry per frame.
        if (!page.note.isEmpty())
            std::fprintf(stderr, "exam: page %d: %s\n", frame + 1, qPrintable(page.note));
        pages.push_back(std::move(page.lines));
    }
    return pages;
}

// A missing points value prints as "-"; 2.5 prints as "2.5".
QString pointsText(std::optional<double> points)
{
    return points ? QString::number(*points) : QStringLiteral("-");
}

// Options shared by key and mark. The sheet comes either from --key or from the first bare
// argument.
struct Options {
    QString sheet, paper, cache, answers;
};

// The options of key and mark; none when one is unknown or lacks its value.
std::optional<Options> optionsOf(const QStringList &args)
{
    Options options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        // hasValue guards each value option, so a trailing "--paper" with nothing after it falls
        // to the final else and rejects the call. A second bare argument is rejected the same way,
        // because sheet is already set.
        if (args[i] == "--key" && hasValue)
            options.sheet = args[++i];
        else if (args[i] == "--paper" && hasValue)
            options.paper = args[++i];
        else if (args[i] == "--cache" && hasValue)
            options.cache = args[++i];
        else if (args[i] == "--answers" && hasValue)
            options.answers = args[++i];
        else if (!args[i].startsWith("--") && options.sheet.isEmpty())
            options.sheet = args[i];
        else
            return std::nullopt;
    }
    if (options.sheet.isEmpty())
        return std::nullopt;
    return options;
}

// The sheet is read first; when --paper is given, the paper's facts are added to that key. Both
// reads use the same cache folder.
exam::Key keyOf(const Options &options)
{
    exam::Key key = exam::readKey(pagesOf(options.sheet, options.cache));
    if (!options.paper.isEmpty())
        exam::addPaperFacts(key, exam::readPaper(pagesOf(options.paper, options.cache)));
    return key;
}

// exam key: any --answers makes this a usage error. Prints one tab-separated line per entry
// (number, kind, key or "-", points or "-") and exits 1 when the sheet gives no entries.
int printKey(const QStringList &args)
{
    const std::optional<Options> options = optionsOf(args);
    if (!options || !options->answers.isEmpty())
        return usage();
    const exam::Key key = keyOf(*options);
    for (const exam::KeyEntry &entry : key.entries) {
        print(QStringLiteral("%1\t%2\t%3\t%4")
                  .arg(entry.number)
                  .arg(exam::kindName(entry.kind), entry.key.isEmpty() ? QStringLiteral("-") : entry.key,
                      pointsText(entry.points.each)));
    }
    if (key.entries.empty()) {
        std::fputs("exam: the sheet gives no answers\n", stderr);
        return 1;
    }
    return 0;
}

// "1=B,2=AC,12=3/4": a comma parts two answers only where the next number starts, so that a
// fill-in value may hold one ("(1,2)").
std::optional<std::map<int, QString>> answersOf(const QString &text)
{
    // A comma splits only when optional spaces, digits, optional spaces and "=" follow it. So
    // "1=B,12=(1,2)" splits into "1=B" and "12=(1,2)", because ",2)" is not followed by "=".
    static const QRegularExpression Parting(QStringLiteral(",(?=\\s*\\d+\\s*=)"));
    std::map<int, QString> answers;
    for (const QString &pair : text.split(Parting, Qt::SkipEmptyParts)) {
        // With no "=", equals is -1 and left(-1) gives the whole pair, so the equals < 0 test
        // below is what rejects it.
        const qsizetype equals = pair.indexOf('=');
        bool isNumber = false;
        const int number = pair.left(equals).trimmed().toInt(&isNumber);
        if (equals < 0 || !isNumber)
            return std::nullopt;
        // A repeated number keeps the last answer given. The answer is not trimmed: "1= B" stores
        // " B".
        answers[number] = pair.mid(equals + 1);
    }
    return answers;
}

// exam mark: --key must appear explicitly, even though optionsOf also accepts a bare sheet.
// answersOf runs only when the options parsed. An empty --answers yields an empty map, and marking
// still goes ahead.
int markAnswers(const QStringList &args)
{
    const std::optional<Options> options = optionsOf(args);
    const std::optional<std::map<int, QString>> answers =
        options ? answersOf(options->answers) : std::optional<std::map<int, QString>>();
    if (!options || !answers || !args.contains("--key"))
        return usage();
    // Prints one line per marked question and then the total; the exit status is 0 whatever the
    // score.
    const exam::Marking marking = exam::mark(keyOf(*options), *answers);
    for (const exam::MarkedQuestion &question : marking.questions)
        print(QStringLiteral("%1\t%2\t%3")
                  .arg(question.number)
                  .arg(exam::resultName(question.result))
                  .arg(question.points));
    print(QStringLiteral("score %1 of %2").arg(marking.score).arg(marking.possible));
    return 0;
}

// Minutes are not wrapped into hours: 3725000 ms gives 3725000/60000 = 62 and 3725 % 60 = 5,
// printed "62:05".
QString minutesText(std::int64_t ms)
{
    return QStringLiteral("%1:%2").arg(ms / 60000).arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'));
}

// exam history takes at most one paper name. args.value(0) is an empty string when none is given,
// and that is what history receives.
int history(const core::Installation &installation, const QStringList &args)
{
    if (args.size() > 1)
        return usage();
    exam::AttemptStore store(exam::attemptsFile(installation));
    // A damaged attempts file is reported on stderr, and the listing still goes on.
    if (!store.openReport().setAside.isEmpty()) {
        std::fprintf(stderr, "exam: the damaged file was set aside as %s (%s)\n",
            qPrintable(store.openReport().setAside), qPrintable(store.openReport().problem));
    }
    for (const exam::Attempt &attempt : store.history(args.value(0))) {
        QStringList answers;
        for (const auto &[number, answer] : attempt.answers)
            answers << QStringLiteral("%1=%2").arg(number).arg(answer.text);
        // One line per attempt: id, ISO start time, paper, "score of possible" when handed in or
        // "open", time used, and the answers as number=text joined by commas.
        print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                  .arg(attempt.id)
                  .arg(attempt.startedAt.toString(Qt::ISODate), attempt.paper,
                      attempt.handedIn ? QStringLiteral("%1 of %2").arg(attempt.score).arg(attempt.possible)
                                       : QStringLiteral("open"),
                      minutesText(attempt.timeUsedMs), answers.join(',')));
    }
    return 0;
}

int run(const QStringList &all)
{
    QStringList args = all;
    // --data is taken off before the subcommand, so it is also accepted in front of key and mark,
    // though only history uses the installation.
    const core::Installation installation = tool::installationOf(args);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    // Any std::exception from reading a movie or the attempt store becomes a one-line message with
    // status 1. An unknown subcommand falls through to usage with status 2.
    try {
        if (command == "key")
            return printKey(args);
        if (command == "mark")
            return markAnswers(args);
        if (command == "history")
            return history(installation, args);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "pemra-tool: %s\n", error.what());
        return 1;
    }
    return usage();
}

// Adds exam to the command list that main matches by name and prints in its usage.
const tool::Registration registration {{
    "exam",
    "  exam key SHEET.swf [--paper PAPER.swf] [--cache FOLDER]\n"
    "                                 the mock exam's key read from an answer sheet, one question a line:\n"
    "                                 number, kind (choice, multi, judge, fill, open), key (- for none) and\n"
    "                                 points (- when no heading gives them); --paper: the paper's headings\n"
    "                                 give what the sheet's leave out; --cache: as for swf text\n"
    "  exam mark --key SHEET.swf --answers \"1=B,2=AC,11=T,12=3/4\" [--paper PAPER.swf] [--cache FOLDER]\n"
    "                                 marks the answers: number, right|wrong|part|open and points a line,\n"
    "                                 then the score of the questions the key can mark\n"
    "  exam [--data DIR] history [PAPER]\n"
    "                                 the attempts kept in the installation in DIR, one a line: id, start,\n"
    "                                 paper, score or open, time used, answers",
    run,
    true,
}};

} // namespace

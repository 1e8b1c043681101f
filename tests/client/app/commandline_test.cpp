// The client's command line: a movie's path made absolute where the command ran (a running copy
// that is handed it started elsewhere), and the answers for the terminal.
#include "client/app/commandline.h"

#include <gtest/gtest.h>

using app::CommandLine;
using Action = CommandLine::Action;

TEST(CommandLine, EachLineAsksForOneThing)
{
    const struct {
        QStringList arguments;
        Action action;
        QString movie;
    } cases[] = {
        {{}, Action::Run, {}},
        {{"paper.swf"}, Action::Run, "/home/u/docs/paper.swf"},
        {{"../期中 试卷.swf"}, Action::Run, QString::fromUtf8("/home/u/期中 试卷.swf")},
        {{"/srv/a/./b.swf"}, Action::Run, "/srv/a/b.swf"},
        {{"--", "-dash.swf"}, Action::Run, "/home/u/docs/-dash.swf"},
        {{"--", "--help"}, Action::Run, "/home/u/docs/--help"},
        {{"-h"}, Action::Help, {}},
        {{"paper.swf", "--version"}, Action::Version, {}},
        {{"--bogus", "--help"}, Action::Help, {}},
        {{"--bogus"}, Action::Wrong, {}},
        {{"a.swf", "b.swf"}, Action::Wrong, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine line = app::parseCommandLine(c.arguments, "/home/u/docs");
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.movie, c.movie);
        EXPECT_EQ(line.problem.isEmpty(), c.action != Action::Wrong) << line.problem.toStdString();
    }
}

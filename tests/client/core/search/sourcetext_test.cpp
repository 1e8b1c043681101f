// What the index reads of a movie: never more than a movie's bound of characters, however many
// pages full of text a small movie shows.
#include "client/core/search/sourcetext.h"

#include "swf/pagetext.h"
#include "tests/swf/swfbuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace search;

TEST(SourceText, AMovieOfManyFullPagesGivesNoMoreThanItsBound)
{
    using namespace swftest;
    constexpr int Frames = 30;
    // One text of two million letters is placed once and stays on screen through all thirty
    // frames, so every page shows the whole text.
    QByteArray tags = fontAndLongText(1, 2, 'a', 2'000'000) + placeObject2(1, 2);
    for (int frame = 0; frame < Frames; ++frame)
        tags += showFrame();
    QTemporaryDir dir;
    QFile file(dir.filePath("full.swf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(movie(tags, Form::Zlib, 100, 100, Frames));
    file.close();

    // The file's real size and the time 1 describe the source; no stored state is passed.
    const SourceText text = readSource({file.fileName(), Kind::Reading, file.size(), 1, {}, {}}, {});
    ASSERT_EQ(text.papers.size(), 1u);
    const std::vector<std::string> &pages = text.papers.front().pages;
    EXPECT_EQ(pages.size(), size_t(Frames)) << "every page has its place";
    size_t characters = 0, read = 0;
    for (const std::string &page : pages) {
        characters += page.size();
        read += page.empty() ? 0 : 1;
    }
    // Each read page stops at MaxPageChars, and reading stops once MaxMovieChars is reached, so
    // exactly their quotient of pages holds text.
    EXPECT_EQ(read, swf::MaxMovieChars / swf::MaxPageChars) << "pages are read until the bound is reached";
    // Up to one extra byte per frame is allowed for line breaks.
    EXPECT_LE(characters, swf::MaxMovieChars + Frames) << "letters of one byte, a line break between lines";
}

// The SWF movies of the site: paper pages, answer sheets and the two movies the
// installation ships. Text is set in a font embedded from the installed Chinese font.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace site {

// One page of a movie: a heading and the lines below it. A line may hold "\n": its rows are set as one
// paragraph, without the gap between lines (a question with its options).
struct MoviePage {
    QString heading;
    QStringList lines;
    bool withFigure = false; // a picture below the lines
    QStringList pictureLines = {}; // below the lines, each drawn as a picture of its words, not as text
    // Below those, lines of text whose words in [brackets] are drawn as pictures in their place.
    QStringList linesWithPictureWords = {};
    // A table under the heading, its cells parted by "|", drawn with ruled lines.
    QStringList tableRows = {};
    bool tableAsPictures = false; // the table's cells drawn as pictures of their words
    // A geometry figure drawn with shapes (a triangle and a circle) beside the picture, or where it
    // would stand.
    bool withDrawing = false;
    // Lines set in a right column beside lines, which then fill the left column, both in smaller
    // type: a two-column page.
    QStringList rightColumn = {};
};

constexpr int kMovieWidth = 600;
constexpr int kMovieHeight = 800;

// One frame a page, each stopping the movie; zlib-compressed. The glyphs of the characters in
// unnamed get private-use codes, as a converter gives glyphs it cannot name.
std::string pagesMovie(const std::vector<MoviePage> &pages, const QImage &figure = {}, const QString &unnamed = {});

// Where the last of a page's text and pictures ends, in pixels from the top: a figure stands below.
qreal pageBottom(const MoviePage &page);

// A line cut into pieces no wider than width (advance measures a piece), set as Chinese type is
// set: no piece starts with closing punctuation or a stop, none ends with opening punctuation, and
// Latin words, numbers and blanks ("______") stay whole unless one alone is wider than the line.
// The spaces where a line is cut are left out.
QStringList breakLines(const QString &line, qreal width, const std::function<qreal(const QString &)> &advance);

// A picture's bytes as the site's movies keep photographs: JPEG at quality 70.
QByteArray jpegOf(const QImage &image);

// A small picture, the same for the same seed, for papers with a figure.
QImage figureImage(int seed);

} // namespace site

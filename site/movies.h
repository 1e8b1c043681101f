// The SWF movies of the site: paper pages, answer sheets and the two movies the
// installation ships. Text is set in a font embedded from the installed Chinese font.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace site {

// One page of a movie: a heading and the lines below it.
struct MoviePage {
    QString heading;
    QStringList lines;
    bool withFigure = false; // a picture below the lines
    QStringList pictureLines = {}; // below the lines, each drawn as a picture of its words, not as text
    // Below those, lines of text whose words in [brackets] are drawn as pictures in their place.
    QStringList linesWithPictureWords = {};
    // A table under the heading, its cells parted by "|", drawn with ruled lines.
    QStringList tableRows = {};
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

// A picture's bytes as the site's movies keep photographs: JPEG at quality 70.
QByteArray jpegOf(const QImage &image);

// A small picture, the same for the same seed, for papers with a figure.
QImage figureImage(int seed);

} // namespace site

// Frames on paper: a frame's page drawn whole into an area of a printed or PDF page, as the reader
// shows it, and the page's text laid over it unseen, so that a PDF viewer can find and copy it.
#pragma once

#include "swf/pagetext.h"
#include "swf/render.h"

#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <vector>

class QPainter;

namespace swf {

// The page a frame of the movie makes: its stage, 20 twips to the point.
QSizeF pageSizeInPoints(const Movie &movie);

// Maps the stage into area: all of it, its aspect kept, centred.
QTransform pageTransform(const Movie &movie, const QRectF &area);

// Draws the renderer's frame (0-based) into area over the movie's background.
void drawPage(QPainter &painter, const Renderer &renderer, int frame, const QRectF &area);

// Lays the lines over a page drawn through stageToDevice, each character over the place where it
// is drawn. The text is drawn in no colour: it is there to be found, selected and copied.
void drawTextLayer(QPainter &painter, const std::vector<TextLine> &lines, const QTransform &stageToDevice);

} // namespace swf

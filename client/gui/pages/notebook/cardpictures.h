// The pictures of the notebook cards' questions, drawn on a worker so that scrolling through
// thousands of cards never waits for a movie to be read or drawn. A card asks for its picture
// each time it is painted; until the picture is ready the card shows a placeholder, and ready()
// tells the view to paint again. A picture is keyed by what it shows (the pieces, the width and
// the screen's pixel ratio), never by the item's id, so a changed item never shows an old picture.
// Cards that have left the view are not drawn: their pending pictures are dropped.
#pragma once

#include "client/core/notebook/notebook.h"
#include "common/jobs.h"
#include "swf/movie.h"

#include <QCache>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace gui {

// Movies read once and shared by the workers that draw from them; the newest few are kept.
class SharedMovies {
public:
    explicit SharedMovies(notebook::Places places);
    // Read on the calling thread when it is not kept; throws when it cannot be read.
    std::shared_ptr<const swf::Movie> movie(const QString &hash);

private:
    const notebook::Places m_places;
    std::mutex m_mutex;
    std::map<QString, std::pair<std::shared_ptr<const swf::Movie>, std::uint64_t>> m_kept; // with its last use
    std::uint64_t m_uses = 0;
};

class CardPictures : public QObject {
    Q_OBJECT
public:
    // places: where the notebook keeps the movies the pieces name.
    CardPictures(jobs::Runner &runner, const notebook::Places &places, QObject *parent = nullptr);

    struct Picture {
        enum class State { Drawing, Ready, Unreadable };
        State state = State::Drawing;
        QImage image; // when ready
    };
    // The picture of the pieces at this width (logical pixels) and pixel ratio; when it is not
    // drawn yet, it is started and Drawing is returned.
    Picture picture(const std::vector<notebook::Piece> &pieces, int width, double pixelRatio);
    // The notebook changed: a movie that could not be read may be there now, and is tried again.
    void retryUnreadable();

signals:
    // A picture asked for is ready (or could not be drawn): the cards are painted again.
    void ready();

private:
    struct Pending {
        jobs::Handle job;
        qint64 askedAt = 0; // ms on m_clock
    };
    void dropUnasked();

    jobs::Runner &m_runner;
    std::shared_ptr<SharedMovies> m_movies;
    QCache<QString, QImage> m_ready; // a null image: the movie could not be read
    std::map<QString, Pending> m_pending;
    QElapsedTimer m_clock;
    QTimer m_sweep;
};

} // namespace gui

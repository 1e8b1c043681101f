/*
 * Draws the pictures of card questions on worker jobs and caches each result under a key built
 * from what it shows. SharedMovies is a small least-recently-used cache of read movies, shared
 * between those workers under a mutex. picture() checks the ready cache first, then the pending
 * map; on a miss it starts a job, and the job's completion moves the image into the cache and
 * emits ready(). A timer sweeps pending jobs whose cards stopped asking, cancels them, and stops
 * itself once nothing is pending.
 */
#include "client/gui/pages/notebook/cardpictures.h"

#include "client/gui/pages/notebook/piecespicture.h"

namespace gui {

namespace {

constexpr std::size_t KeptMovies = 8;
constexpr int PicturesBytes = 64 << 20;
// A pending picture not asked for again within this time belongs to a card scrolled away.
constexpr qint64 UnaskedMs = 400;

QString keyOf(const std::vector<notebook::Piece> &pieces, int width, double pixelRatio)
{
    // Example: width 300 at ratio 2 with one piece of movie "a", frame 3, box (0,0,10,20) gives
    // "300@2|a/3/0,0,10,20". Pieces are appended in their given order, so the same pieces in
    // another order get another key.
    QString key = QStringLiteral("%1@%2").arg(width).arg(pixelRatio);
    for (const notebook::Piece &piece : pieces)
        key += QStringLiteral("|%1/%2/%3,%4,%5,%6")
                   .arg(piece.movie)
                   .arg(piece.frame)
                   .arg(piece.box.x())
                   .arg(piece.box.y())
                   .arg(piece.box.width())
                   .arg(piece.box.height());
    return key;
}

} // namespace

SharedMovies::SharedMovies(notebook::Places places)
    : m_places(std::move(places))
{
}

std::shared_ptr<const swf::Movie> SharedMovies::movie(const QString &hash)
{
    {
        std::lock_guard lock(m_mutex);
        if (auto kept = m_kept.find(hash); kept != m_kept.end()) {
            kept->second.second = ++m_uses;
            return kept->second.first;
        }
    }
    // The movie is read outside the lock so other workers are not held up. Two threads missing the
    // same hash may both read it; the later insert replaces the earlier, and each caller still
    // gets a valid movie.
    auto read = std::make_shared<const swf::Movie>(notebook::readMovie(m_places, hash));
    std::lock_guard lock(m_mutex);
    // Evicts the entry with the smallest use counter, which is the least recently used, by a
    // linear scan over the at most eight entries.
    if (m_kept.size() >= KeptMovies) {
        auto oldest = std::min_element(m_kept.begin(), m_kept.end(),
            [](const auto &a, const auto &b) { return a.second.second < b.second.second; });
        m_kept.erase(oldest);
    }
    m_kept[hash] = {read, ++m_uses};
    return read;
}

CardPictures::CardPictures(jobs::Runner &runner, const notebook::Places &places, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
    , m_movies(std::make_shared<SharedMovies>(places))
    , m_ready(PicturesBytes)
{
    m_clock.start();
    m_sweep.setInterval(UnaskedMs);
    connect(&m_sweep, &QTimer::timeout, this, &CardPictures::dropUnasked);
}

CardPictures::Picture CardPictures::picture(const std::vector<notebook::Piece> &pieces, int width, double pixelRatio)
{
    const QString key = keyOf(pieces, width, pixelRatio);
    if (const QImage *ready = m_ready.object(key))
        return {ready->isNull() ? Picture::State::Unreadable : Picture::State::Ready, *ready};
    if (auto pending = m_pending.find(key); pending != m_pending.end()) {
        pending->second.askedAt = m_clock.elapsed();
        return {};
    }
    auto draw = [movies = m_movies, pieces, width, pixelRatio](jobs::Control &) {
        return piecesPicture(
            [&](const QString &hash) { return movies->movie(hash); }, pieces, NaturalScale, width, pixelRatio);
    };
    auto drawn = [this, key](jobs::Result<QImage> result) {
        m_pending.erase(key);
        // A failed draw is stored as a null image, so picture() reports Unreadable instead of
        // drawing again until retryUnreadable() clears it. Its cost is at least 1 so null images
        // still count against the byte budget.
        auto *image = new QImage(result.ok() ? std::move(result.value()) : QImage());
        m_ready.insert(key, image, int(std::max<qsizetype>(1, image->sizeInBytes())));
        emit ready();
    };
    // The first pending picture starts the sweep timer; dropUnasked() stops it again once the map
    // is empty.
    m_pending[key] = {m_runner.run(this, std::move(draw), std::move(drawn)), m_clock.elapsed()};
    if (!m_sweep.isActive())
        m_sweep.start();
    return {};
}

void CardPictures::retryUnreadable()
{
    for (const QString &key : m_ready.keys()) {
        if (m_ready.object(key)->isNull())
            m_ready.remove(key);
    }
}

void CardPictures::dropUnasked()
{
    const qint64 now = m_clock.elapsed();
    std::erase_if(m_pending, [now](const auto &pending) {
        // Kept only if asked for within the last 400 ms. Every paint of a visible card refreshes
        // askedAt, so only cards that are no longer painted lose their job.
        if (now - pending.second.askedAt < UnaskedMs)
            return false;
        pending.second.job.cancel();
        return true;
    });
    if (m_pending.empty())
        m_sweep.stop();
}

} // namespace gui

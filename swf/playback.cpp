/*
 * The playhead is a frame index and a playing flag over a fixed frame count and per-frame stop
 * flags. play starts only with more than one frame and no stop on the current one. tick advances
 * and halts on reaching a stop. goTo halts and clamps.
 */
#include "swf/playback.h"

#include <algorithm>

namespace swf {

Playback::Playback(int frameCount, std::vector<bool> stops)
    : m_count(std::max(0, frameCount))
    , m_stops(std::move(stops))
{
}

Playback Playback::of(const Movie &movie)
{
    std::vector<bool> stops;
    for (const Frame &f : movie.timeline().frames)
        stops.push_back(f.stop);
    return Playback(movie.frameCount(), std::move(stops));
}

bool Playback::stopsAt(int frame) const
{
    return frame >= 0 && size_t(frame) < m_stops.size() && m_stops[size_t(frame)];
}

void Playback::play()
{
    m_playing = m_count > 1 && !stopsAt(m_frame);
}

void Playback::tick()
{
    if (!m_playing)
        return;
    // Playing implies m_count > 1, so the modulo never divides by zero. With 5 frames, frame 4
    // wraps to 0.
    m_frame = (m_frame + 1) % m_count;
    if (stopsAt(m_frame))
        m_playing = false;
}

void Playback::goTo(int frame)
{
    m_playing = false;
    m_frame = std::clamp(frame, 0, std::max(0, m_count - 1));
}

} // namespace swf

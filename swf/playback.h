// The playhead of a movie: frames advance at the frame rate, halt on a stop action,
// and a page turn by the user halts them on the page turned to.
#pragma once

#include "swf/movie.h"

namespace swf {

class Playback {
public:
    explicit Playback(int frameCount, std::vector<bool> stops = {});
    static Playback of(const Movie &movie);

    int frame() const { return m_frame; } // 0-based
    int frameCount() const { return m_count; }
    bool playing() const { return m_playing; }

    // Starts from the current frame; a stop on it halts at once.
    void play();
    // One frame time has passed: moves on (looping at the end) unless halted.
    void tick();
    // Page turns by the user: clamped, and the timeline stays on the page.
    void goTo(int frame);
    void next() { goTo(m_frame + 1); }
    void previous() { goTo(m_frame - 1); }

private:
    bool stopsAt(int frame) const;

    int m_count;
    std::vector<bool> m_stops;
    int m_frame = 0;
    bool m_playing = false;
};

} // namespace swf

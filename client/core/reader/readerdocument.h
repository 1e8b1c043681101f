// What the reader shows: one paper or answer sheet, as one record, and the movie open for it.
// While the paper is on its way the waiting movie stands in for it, and the fallback movie when
// it cannot be had; the record stays the paper's all the while.
#pragma once

#include "client/core/installation.h"
#include "client/core/paperref.h"
#include "swf/document/document.h"

#include <memory>

namespace reader {

class ReaderDocument {
public:
    enum class Shown {
        Paper, // the paper's own movie, paper().localPath
        Waiting, // the installation's waiting movie, while the paper arrives or is read
        Failed, // the installation's fallback movie: the paper could not be had
    };

    // The paper's own movie, read and parsed: slow for a long paper, so done on a worker, on any
    // thread. Throws failure::Error when the movie cannot be read or played.
    static swf::LoadedMovie loadPaper(const core::Installation &installation, const core::PaperRef &paper);

    // Opens the installation's movie that stands in for paper as shown says: small, and read at once.
    ReaderDocument(const core::Installation &installation, core::PaperRef paper, Shown shown);
    // Shows the paper's own movie, loaded by loadPaper.
    ReaderDocument(core::PaperRef paper, swf::LoadedMovie movie);

    const core::PaperRef &paper() const { return m_paper; }
    Shown shown() const { return m_shown; }
    // The paper itself is on the screen: its movie was read, and no stand-in plays instead.
    bool paperShown() const { return m_shown == Shown::Paper && m_movie->loaded(); }
    swf::Document &movie() { return *m_movie; }
    const swf::Document &movie() const { return *m_movie; }

private:
    core::PaperRef m_paper;
    Shown m_shown;
    std::unique_ptr<swf::Document> m_movie;
};

} // namespace reader

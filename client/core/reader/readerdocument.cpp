#include "client/core/reader/readerdocument.h"

namespace reader {

namespace {

QString standInPath(const core::Installation &installation, ReaderDocument::Shown shown)
{
    // Only Failed picks the fallback movie; Waiting, and even Paper, get the waiting movie.
    return shown == ReaderDocument::Shown::Failed ? installation.failedMovie() : installation.waitingMovie();
}

swf::DocumentOptions optionsOf(const core::Installation &installation)
{
    // Only the text cache folder is set; every other option keeps its default.
    swf::DocumentOptions options;
    options.textCacheFolder = installation.pageTextCacheDir();
    return options;
}

} // namespace

swf::LoadedMovie ReaderDocument::loadPaper(const core::Installation &installation, const core::PaperRef &paper)
{
    return swf::Document::load(paper.localPath, optionsOf(installation));
}

ReaderDocument::ReaderDocument(const core::Installation &installation, core::PaperRef paper, Shown shown)
    : m_paper(std::move(paper))
    , m_shown(shown)
    , m_movie(std::make_unique<swf::Document>(standInPath(installation, shown), optionsOf(installation)))
{
}

// The movie is expected to come from loadPaper for the same paper, since it is opened under
// m_paper.localPath.
ReaderDocument::ReaderDocument(core::PaperRef paper, swf::LoadedMovie movie)
    : m_paper(std::move(paper))
    , m_shown(Shown::Paper)
    , m_movie(std::make_unique<swf::Document>(m_paper.localPath, std::move(movie)))
{
}

} // namespace reader

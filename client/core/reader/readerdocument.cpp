#include "client/core/reader/readerdocument.h"

namespace reader {

namespace {

QString moviePath(const core::Installation &installation, const core::PaperRef &paper, ReaderDocument::Shown shown)
{
    switch (shown) {
    case ReaderDocument::Shown::Waiting:
        return installation.waitingMovie();
    case ReaderDocument::Shown::Failed:
        return installation.failedMovie();
    case ReaderDocument::Shown::Paper:
        break;
    }
    return paper.localPath;
}

swf::DocumentOptions optionsOf(const core::Installation &installation)
{
    swf::DocumentOptions options;
    options.textCacheFolder = installation.pageTextCacheDir();
    return options;
}

} // namespace

ReaderDocument::ReaderDocument(const core::Installation &installation, core::PaperRef paper, Shown shown)
    : m_paper(std::move(paper))
    , m_shown(shown)
    , m_movie(std::make_unique<swf::Document>(moviePath(installation, m_paper, shown), optionsOf(installation)))
{
}

} // namespace reader

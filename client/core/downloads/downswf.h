// The fetch of one reading file (a paper's or an answer sheet's SWF) on a worker thread: an
// optional HEAD request, then a GET that streams the body beside the file and renames it into
// place. Every report reaches the GUI thread in the order of the transfer; none arrives once
// the receiver is gone. The window never waits for the fetch.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace reader {

struct ReadingFetch {
    std::string address; // the request address, already encoded
    QString path;        // where the file goes
    bool headFirst = false;
    // Each runs on the GUI thread while receiver lives; any may be empty.
    std::function<void(std::int64_t length)> headDone; // the HEAD answer's body length, -1 when unknown
    std::function<void(std::int64_t received, std::int64_t total)> progress;
    std::function<void(bool ok)> finished;
};

// Starts the fetch and returns at once.
void StartReadingFetch(ReadingFetch fetch, QObject *receiver);

} // namespace reader

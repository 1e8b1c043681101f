// A document fetched into a partial file beside its save path and renamed into place when
// whole. The partial file survives a failure, a pause and the end of the client, and a later
// fetch of the same save path continues it with a range request when the server still offers
// the same file; otherwise the fetch starts over.
#pragma once

#include "common/http.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace downloads {

// A fetch that did not put a whole file in place; the message says why.
class TransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "NAME.part": the bytes received so far. "NAME.part.info": what they were fetched from.
QString PartPath(const QString &savePath);
QString PartInfoPath(const QString &savePath);
// Deletes the partial file of a save path and its description; missing files are no error.
void RemovePartFiles(const QString &savePath);
// Bytes already in the partial file of a save path (0 when there is none).
std::int64_t PartSize(const QString &savePath);

// A connection slower than the limits' low speed for their low-speed time counts as lost; the
// time spent paused does not count, as a connection lost meanwhile is continued.
struct FetchOptions : http::Limits {
    // Bytes in the file so far (a continued part included) and the whole length, -1 while
    // unknown. Called on the fetching thread between reads of the body.
    std::function<void(std::int64_t received, std::int64_t total)> progress;
    // Called between reads of the body; returns once the fetch may go on. True when the
    // caller waited, so that a connection lost meanwhile is continued instead of failed.
    std::function<bool()> waitWhilePaused;
    std::function<bool()> cancelled; // true once the fetch is to give up (the client exits)
};

// Who put the document in place.
enum class Fetched { ByThisCall, ByAnotherCall };

// GETs url into PartPath(savePath), continuing a partial file when the server offers the same
// file (same length, ETag and Last-Modified) and honours ranges, then renames it to savePath.
// The free space of the disk is checked before the body is written. Throws TransferError;
// savePath is then untouched and the partial file kept for a later continuation.
// One save path is fetched by one call at a time: a call for a save path that another call of
// this process is fetching waits for it to end (or for options.cancelled). When that call put
// the document in place, this one returns ByAnotherCall without a request; otherwise it goes on
// from the partial file as usual.
Fetched FetchResumable(const std::string &url, const QString &savePath, const FetchOptions &options);

} // namespace downloads

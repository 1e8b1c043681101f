// TDownSwf: the fetch of one reading file (a paper's or an answer sheet's SWF) as jobs of a
// runner, for the reader. An optional HEAD request, then a GET that streams the body beside the
// file and renames it into place, so a failed fetch leaves no file. Every report reaches the
// receiver's thread in the order of the transfer; none arrives once the receiver is gone or the
// runner cancelled its jobs.
#pragma once

#include "common/jobs.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace downloads {

struct SwfFetch {
    std::string address; // the request address, already encoded (RequestAddress)
    QString folder; // the folder the file goes into, ending in "/"
    std::string name; // the file's name in that folder (GBK)
    bool headFirst = false;
    // Runs on the worker thread once the whole body is in a file beside: whether it may be put
    // in place. A refused body is a failed fetch and leaves no file. Empty: any body is kept.
    std::function<bool(const QString &file)> accept;
    // Each runs on the receiver's thread while the receiver lives; any may be empty.
    std::function<void(std::int64_t length)> headDone; // the HEAD answer's body length, -1 when unknown
    std::function<void(std::int64_t received, std::int64_t total)> progress;
    std::function<void(bool ok)> finished;
};

class TDownSwf {
public:
    // Starts the fetch and returns at once. False, with nothing started and nothing reported,
    // when the name is no plain file name: a name that came from the site stays in its folder.
    static bool Start(jobs::Runner &runner, SwfFetch fetch, QObject *receiver);

private:
    using Shared = std::shared_ptr<const SwfFetch>;
    static void askLength(jobs::Runner &runner, Shared fetch, QObject *receiver);
    static void fetchBody(jobs::Runner &runner, Shared fetch, QObject *receiver);
};

} // namespace downloads

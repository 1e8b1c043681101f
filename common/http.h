// Every HTTP GET and HEAD of the programs: one libcurl easy handle per call, on the calling thread.
// No redirect is followed and any status outside 200-299 is a failure. A connect time-out and
// a low-speed time-out make a dead, stalled or trickling site fail instead of hanging the caller;
// a size cap keeps a site that sends without end from filling memory or the disk; a cancel flag
// ends a transfer early (a client that exits).
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace http {

// A transfer that did not deliver a complete success answer; the message names the address.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// received bytes of the body so far, and its announced length (-1 while unknown).
using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

// The largest page or list file the site sends is well under a megabyte; a body past this size
// is taken for a site that went wrong.
inline constexpr std::int64_t kPageSizeLimit = 32 * 1024 * 1024;

// Far below any working link, yet a site that sends a page a few bytes a second gives up in time.
inline constexpr std::int64_t kLowSpeedLimit = 100; // bytes a second
inline constexpr std::chrono::milliseconds kLowSpeedTime {30000};

// How long a transfer may take to connect and how slow it may run; every transfer has them.
struct Limits {
    std::chrono::milliseconds connectTimeout {10000};
    // The transfer fails once it ran slower than lowSpeedLimit bytes a second for lowSpeedTime
    // (counted in whole seconds).
    std::int64_t lowSpeedLimit = kLowSpeedLimit;
    std::chrono::milliseconds lowSpeedTime = kLowSpeedTime;
};

struct Options : Limits {
    // A body that is announced or grows larger fails like one cut short; nothing for no cap,
    // for files streamed to the disk, whose free space is their limit.
    std::optional<std::int64_t> sizeLimit = kPageSizeLimit;
    Progress progress; // called on the calling thread
    const std::atomic_bool *cancel = nullptr; // set from any thread to abort the transfer
};

// The body of a success answer. Throws Error.
std::string get(const std::string &url, const Options &options = {});

// Decides whether a whole body, stored in the file named, may be put in place.
using Acceptance = std::function<bool(const QString &file)>;

// Streams the body of a success answer into a file beside path, then renames it into place, so
// a failed transfer leaves the old file (or none) and memory stays flat. A body whose announced
// length exceeds the disk's free space is refused before it is written. When accept is given,
// it is asked on the calling thread before the body is put in place. Throws Error, also when
// the file cannot be written or accept refuses the body.
void getToFile(const std::string &url, const QString &path, const Options &options = {}, const Acceptance &accept = {});

// Sends a HEAD request and returns the body length its success answer announces, -1 when it
// announces none. Throws Error.
std::int64_t head(const std::string &url, const Options &options = {});

// Every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~) as %XX, for text that must
// reach the server as typed inside an address (search words as GBK bytes).
std::string percentEncode(std::string_view bytes);

} // namespace http

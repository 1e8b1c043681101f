// The site's HTTP server: serves a folder on 127.0.0.1, answers the search page, and can
// be told per path to misbehave, so that tests see every way a transfer goes wrong. Files are
// streamed from the disk, with ETag and Last-Modified, and a single byte range is answered.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace site {

// A request as it arrived: the target split at "?", the path also percent-decoded (GBK bytes).
struct RequestRecord {
    std::string method;
    std::string rawPath; // as sent, such as "/doc/01_..._a%20b.doc"
    std::string path; // decoded, such as "/doc/01_..._a b.doc"
    std::string rawQuery; // the bytes after "?", undecoded; empty when there is none
    std::string range; // the Range header; empty when there is none
};

RequestRecord parseRequestTarget(std::string_view method, std::string_view target);

// Percent-decoding of addresses; "+" stands for a blank in a query value.
std::string percentDecode(std::string_view text, bool plusIsBlank);

// How the server answers one path instead of serving it normally.
struct Fault {
    enum class Kind {
        Status, // answer `status` with a short text body
        Redirect, // answer `status` (302 unless set) with Location: `location`
        Delay, // wait `delay`, then answer normally
        Chunked, // the normal body, chunked, without Content-Length
        CloseDelimited, // the normal body without Content-Length, ended by closing
        CutShort, // announce the full length, send `bytes` of the body, close
        DropConnection, // close the connection without any answer
        Endless, // 200 without Content-Length and a body that never ends
        IgnoreRanges, // answer a range request with the whole body, as old servers do
        Slow, // send the body at `rate` bytes per second
    };
    Kind kind = Kind::Status;
    int status = 500;
    std::string location;
    std::chrono::milliseconds delay {0};
    size_t bytes = 0;
    size_t rate = 0;
};

class Server {
public:
    // Serves root. The search page draws on the documents under root/doc, listed once here.
    explicit Server(const QString &root);
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Binds 127.0.0.1:port (0 for a free port) and returns the port; throws when it cannot.
    int bind(int port);
    // Serves until stop(); call after bind().
    void run();
    // True once run() accepts connections; stop() before that point would be missed.
    bool isRunning() const;
    void stop();

    // Called once per finished request with a log line (method, target, status, length, and the
    // Range header when one was sent).
    void setLogger(std::function<void(const std::string &)> logger);
    // Called for every request as it arrives, before any fault applies.
    void setRecorder(std::function<void(const RequestRecord &)> recorder);

    // Sends every body at most this fast (bytes per second; 0 for no limit), so that a person
    // watching a download sees it progress.
    void setRate(size_t bytesPerSecond);

    // Faults are keyed by decoded path ("/doc/a b.doc"); they may change while serving.
    void setFault(const std::string &path, Fault fault);
    void clearFault(const std::string &path);
    void clearFaults();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace site

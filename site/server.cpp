/*
 * Serves a site directory over HTTP on the loopback address through httplib, with per-path faults
 * for exercising clients. Impl's pre-routing handler answers every request itself. It records the
 * request, applies any Fault set for the decoded path, and builds a Body from the in-memory search
 * page or from a file inside root. deliver then picks a byte range and a content provider by fault
 * kind. GuardedServer and GuardedStream replace httplib's connection loop so each request is
 * bounded in time and bytes. One mutex guards the faults, rate, logger and recorder, which setters
 * change while worker threads read them.
 */
#include "site/server.h"

#include "common/gbk.h"
#include "common/hex.h"
#include "formats/siteaddresses.h"
#include "site/pages.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace site {

namespace {

// A search answer lists at most this many papers.
constexpr size_t kSearchLimit = 100;
constexpr const char *kLoopback = "127.0.0.1";

// Every connection holds a worker while it is open; with this many, a handful of slow clients
// leaves enough for everyone else.
constexpr int kWorkerThreads = 128;
// A request must arrive whole within this time and size, or its connection is closed: a client
// that sends slowly or without end holds a worker for a bounded time and bounded memory.
constexpr auto kRequestTime = std::chrono::seconds(10);
// Counts every byte httplib reads for one request, headers and any body together.
constexpr size_t kRequestLimit = 64 * 1024;
// The longest pause within a request, and the longest wait for the peer to take an answer.
constexpr auto kReadPause = std::chrono::seconds(5);
constexpr auto kWriteWait = std::chrono::seconds(5);

using Clock = std::chrono::steady_clock;

// False also when no time is left.
bool waitFor(int socket, short events, Clock::duration wait)
{
    // A wait under one millisecond truncates to 0 and returns false without polling, as do a poll
    // timeout and a poll error.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    pollfd entry {socket, events, 0};
    return milliseconds > 0 && ::poll(&entry, 1, int(milliseconds)) > 0;
}

// A connection's socket as httplib reads and writes it, holding each request it reads to the
// limits above.
class GuardedStream : public httplib::Stream {
public:
    explicit GuardedStream(int socket)
        : m_socket(socket)
    {
    }

    // Opens the time and byte budget of the next request.
    void startRequest()
    {
        m_left = kRequestLimit;
        m_deadline = Clock::now() + kRequestTime;
    }

    // Bytes already received but not yet handed to httplib; they can be the start of the next
    // pipelined request, which awaitRequest therefore counts as ready.
    bool hasBuffered() const { return m_begin < m_end; }

    bool is_readable() const override { return hasBuffered() || waitFor(m_socket, POLLIN, readWait()); }
    bool is_writable() const override { return waitFor(m_socket, POLLOUT, kWriteWait); }

    ssize_t read(char *ptr, size_t size) override
    {
        // Once the request's budget is spent, reads fail, so httplib gives up on the request. A
        // read takes the least of what is asked, buffered and left: asked 8192, 3000 buffered and
        // 1000 left gives 1000.
        if (m_left == 0 || !(hasBuffered() || fill()))
            return -1;
        const size_t count = std::min({size, m_end - m_begin, m_left});
        std::memcpy(ptr, m_buffer + m_begin, count);
        m_begin += count;
        m_left -= count;
        return ssize_t(count);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        return is_writable() ? ::send(m_socket, ptr, size, MSG_NOSIGNAL) : -1;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { addressOf(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { addressOf(::getsockname, ip, port); }
    socket_t socket() const override { return m_socket; }

private:
    // The smaller of the pause limit and the time left before the deadline: with 3 s left it is 3
    // s, and past the deadline it is negative, so waitFor fails.
    Clock::duration readWait() const { return std::min<Clock::duration>(kReadPause, m_deadline - Clock::now()); }

    // Called only when the buffer is empty. A recv of 0 (the peer closed) or an error leaves it
    // empty and returns false.
    bool fill()
    {
        if (!waitFor(m_socket, POLLIN, readWait()))
            return false;
        const ssize_t got = ::recv(m_socket, m_buffer, sizeof m_buffer, 0);
        m_begin = 0;
        m_end = got > 0 ? size_t(got) : 0;
        return got > 0;
    }

    // Only IPv4 addresses are filled in; on any failure ip and port keep their values.
    void addressOf(int (*query)(int, sockaddr *, socklen_t *), std::string &ip, int &port) const
    {
        sockaddr_in address {};
        socklen_t size = sizeof address;
        char text[INET_ADDRSTRLEN] = {};
        if (query(m_socket, reinterpret_cast<sockaddr *>(&address), &size) != 0
            || !::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
            return;
        ip = text;
        port = ntohs(address.sin_port);
    }

    int m_socket;
    char m_buffer[4096];
    size_t m_begin = 0;
    size_t m_end = 0;
    size_t m_left = 0;
    Clock::time_point m_deadline;
};

// httplib's server, reading every connection through a GuardedStream.
class GuardedServer : public httplib::Server {
private:
    // Serves up to keep_alive_max_count_ requests on one connection, resetting the budget before
    // each one, and tells httplib that the last allowed request must close. The socket is shut
    // down and closed here in every case, and the result is whether the last request was served.
    bool process_and_close_socket(socket_t socket) override
    {
        GuardedStream stream(socket);
        bool served = false;
        for (size_t left = keep_alive_max_count_; left > 0 && awaitRequest(stream); --left) {
            stream.startRequest();
            bool closed = false;
            served = process_request(stream, left == 1, closed, nullptr);
            if (!served || closed)
                break;
        }
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return served;
    }

    // False once the server stops or the peer sends nothing for the keep-alive time.
    bool awaitRequest(const GuardedStream &stream) const
    {
        // Polls in 100 ms steps, re-checking svr_sock_ each time, so idle kept-alive connections
        // end soon after the server stops.
        const auto until = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        while (svr_sock_ != INVALID_SOCKET && Clock::now() < until) {
            if (stream.hasBuffered() || waitFor(stream.socket(), POLLIN, std::chrono::milliseconds(100)))
                return true;
        }
        return false;
    }
};

std::string contentTypeOf(const fs::path &file)
{
    // Looked up by the exact extension, so case matters: ".HTML" and unknown extensions are sent
    // as application/octet-stream.
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=gbk"},
        {".swf", "application/x-shockwave-flash"},
        {".doc", "application/msword"},
        {".txt", "text/plain"},
        {".tmp", "application/octet-stream"},
        {".log", "text/plain; charset=gbk"},
        {".sh", "application/x-sh"},
        {".sig", "application/octet-stream"},
    };
    const auto found = types.find(file.extension().string());
    return found == types.end() ? "application/octet-stream" : found->second;
}

// The file a decoded path names inside root, or nothing when the path leaves root or
// names no regular file. Segments are GBK bytes; the disk spells file names in UTF-8.
std::optional<fs::path> fileInside(const fs::path &root, std::string_view path)
{
    // The path is already percent-decoded. A segment of "." or "..", or one holding NUL or a
    // backslash, rejects the whole path, and the empty segments that "//" leaves are skipped.
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    fs::path file = root;
    std::string_view rest = path.substr(1);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        if (segment == "." || segment == ".." || segment.find('\0') != std::string_view::npos
            || segment.find('\\') != std::string_view::npos)
            return std::nullopt;
        if (!segment.empty())
            file /= gbk::toFsPath(segment);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    // A path ending in "/" names that directory's index.html, so "/" serves root/index.html.
    if (path.back() == '/')
        file /= "index.html";
    std::error_code error;
    // canonical resolves symbolic links and fails for missing files, so a link leading out of root
    // is caught by the component test below.
    const fs::path real = fs::canonical(file, error);
    if (error || !fs::is_regular_file(real, error))
        return std::nullopt;
    // Compares whole path components against the canonical root: a root of /srv/site does not
    // admit /srv/site2/x.
    const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (rootEnd != root.end())
        return std::nullopt;
    return real;
}

// What an answer sends: a text made in memory, or a file read piece by piece as it is sent,
// so that a document of any size costs no more memory than one piece.
class Body {
public:
    // The text is shared, so copies of the Body captured by content providers share one string.
    // Text bodies carry no ETag, so deliver sends no validators for them.
    static Body text(std::string bytes)
    {
        Body body;
        body.m_text = std::make_shared<const std::string>(std::move(bytes));
        body.m_size = body.m_text->size();
        return body;
    }

    // The descriptor is held by a shared_ptr whose deleter closes it, so it stays open until the
    // last copy of the Body, including those in provider lambdas, is gone.
    static std::optional<Body> file(const fs::path &path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        struct stat info { };
        ::fstat(fd, &info);
        Body body;
        body.m_fd = std::shared_ptr<int>(new int(fd), [](int *owned) {
            ::close(*owned);
            delete owned;
        });
        body.m_size = size_t(info.st_size);
        // The validators change whenever the file is rewritten, so a continued download never
        // mixes two versions.
        body.m_etag = "\"" + std::to_string(info.st_size) + "-" + std::to_string(info.st_mtim.tv_sec) + "."
            + std::to_string(info.st_mtim.tv_nsec) + "\"";
        body.m_lastModified = httpDate(info.st_mtim.tv_sec);
        return body;
    }

    size_t size() const { return m_size; }
    const std::string &etag() const { return m_etag; }
    const std::string &lastModified() const { return m_lastModified; }

    // Writes up to length bytes from offset to the sink; false when nothing could be read.
    bool send(size_t offset, size_t length, httplib::DataSink &sink) const
    {
        // Clamps the length to what is left after offset: for a size of 100, offset 90 and length
        // 65536, 10 bytes are sent, and an offset past the end sends 0.
        length = std::min(length, m_size - std::min(offset, m_size));
        if (m_text) {
            sink.write(m_text->data() + offset, length);
            return true;
        }
        // One buffer per server thread: a body of any size costs one piece of memory.
        thread_local std::string piece;
        // The thread's buffer grows to the largest piece asked for and never shrinks.
        piece.resize(std::max(piece.size(), length));
        const ssize_t got = ::pread(*m_fd, piece.data(), length, off_t(offset));
        // A pread of 0 (end of file) or an error makes the provider fail, which ends the answer.
        if (got <= 0)
            return false;
        sink.write(piece.data(), size_t(got));
        return true;
    }

private:
    static std::string httpDate(time_t seconds)
    {
        std::tm utc {};
        ::gmtime_r(&seconds, &utc);
        char text[64];
        std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
        return text;
    }

    std::shared_ptr<const std::string> m_text;
    std::shared_ptr<int> m_fd;
    size_t m_size = 0;
    std::string m_etag;
    std::string m_lastModified;
};

// A single range "bytes=FIRST-" or "bytes=FIRST-LAST" inside a body of size bytes; nothing for
// anything else, which is answered with the whole body.
std::optional<std::pair<size_t, size_t>> singleRange(const std::string &header, size_t size)
{
    unsigned long long first = 0, last = 0;
    char tail = 0;
    // Both numbers and nothing after them make sscanf return 2; any trailing text, such as a
    // second range after a comma, adds a match and is refused. The last byte is clamped: size 100
    // and "bytes=90-200" give (90, 99). An empty body never gets a range.
    if (std::sscanf(header.c_str(), "bytes=%llu-%llu%c", &first, &last, &tail) == 2 && first <= last && first < size)
        return std::make_pair(size_t(first), size_t(std::min<unsigned long long>(last, size - 1)));
    // Only "bytes=FIRST-" with nothing after the dash gets here: size 100 and "bytes=90-" give
    // (90, 99).
    if (std::sscanf(header.c_str(), "bytes=%llu-%c", &first, &tail) == 1 && first < size)
        return std::make_pair(size_t(first), size - 1);
    return std::nullopt;
}

// Pieces a streamed body is sent in.
constexpr size_t kPiece = 64 * 1024;

// Returns the value of the first pair whose raw key matches exactly, decoded with '+' as a blank.
// A key without "=", or a missing key, gives an empty string, which searchPapers treats as finding
// nothing.
std::string queryValue(std::string_view query, std::string_view key)
{
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key)
            return eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return {};
}

// The names are read once, when the server is built, so later files in doc are not searched. A
// missing directory gives an empty list, and names are sorted by byte value of their GBK form.
std::vector<std::string> documentNames(const fs::path &root)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(root / "doc", error)) {
        if (entry.is_regular_file())
            names.push_back(gbk::fromPath(QString::fromStdString(entry.path().filename().string())));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Ends the connection a request came on, before any answer: httplib hands handlers no
// socket, so it is found among the process's sockets by its two ports, and shut down
// (not closed, so httplib still owns the descriptor and closes it when its write fails).
void shutDownConnection(const httplib::Request &request)
{
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc/self/fd", error)) {
        // Descriptors that are not connected IPv4 sockets fail getpeername or the family test and
        // are skipped; the connection is picked by matching both its peer and local ports.
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer {}, local {};
        socklen_t peerSize = sizeof peer, localSize = sizeof local;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0 || peer.sin_family != AF_INET
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0)
            continue;
        if (ntohs(peer.sin_port) == request.remote_port && ntohs(local.sin_port) == request.local_port) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

// Log lines show the decoded target converted from GBK into UTF-8 text.
std::string readableTarget(const std::string &target)
{
    return gbk::toQString(percentDecode(target, false)).toStdString();
}

} // namespace

// Only "%" followed by two hex digits becomes a byte; any other "%" is kept as it is, so "%4G"
// stays "%4G". Paths are decoded with plusIsBlank false, so their "+" stays.
std::string percentDecode(std::string_view text, bool plusIsBlank)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const int high = c == '%' && i + 2 < text.size() ? hex::digitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hex::digitValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += plusIsBlank && c == '+' ? ' ' : c;
        }
    }
    return out;
}

// The query stays raw so that queryValue can split it on "&" and "=" before decoding; with no "?"
// it is empty.
RequestRecord parseRequestTarget(std::string_view method, std::string_view target)
{
    const size_t question = target.find('?');
    RequestRecord record;
    record.method = method;
    record.rawPath = target.substr(0, question);
    record.path = percentDecode(record.rawPath, false);
    if (question != std::string_view::npos)
        record.rawQuery = target.substr(question + 1);
    return record;
}

struct Server::Impl {
    // Root is made canonical so that fileInside compares resolved paths; canonical throws if the
    // root does not exist.
    explicit Impl(const QString &rootDir)
        : root(fs::canonical(gbk::toFsPath(gbk::fromPath(rootDir))))
        , documents(documentNames(root))
    {
        // Replaces httplib's task queue with a pool of kWorkerThreads threads.
        http.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
        // Every request is answered here and reported as handled, so httplib's routes never run.
        http.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
            answer(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
        // Logs the method, the readable target, the status, the Content-Length or "-", and the
        // Range header if one was sent. The lock lets setLogger swap the logger while requests
        // run.
        http.set_logger([this](const httplib::Request &request, const httplib::Response &response) {
            std::lock_guard lock(mutex);
            if (logger) {
                const std::string length = response.get_header_value("Content-Length");
                const std::string range = request.get_header_value("Range");
                logger(request.method + " " + readableTarget(request.target) + " " + std::to_string(response.status)
                    + " " + (length.empty() ? "-" : length) + (range.empty() ? "" : " " + range));
            }
        });
    }

    // Returns a copy, so a fault changed during an answer does not change that answer.
    std::optional<Fault> faultFor(const std::string &path)
    {
        std::lock_guard lock(mutex);
        const auto found = faults.find(path);
        return found == faults.end() ? std::nullopt : std::optional<Fault>(found->second);
    }

    void recordRequest(const RequestRecord &record)
    {
        std::lock_guard lock(mutex);
        if (recorder)
            recorder(record);
    }

    void answer(const httplib::Request &request, httplib::Response &response)
    {
        RequestRecord record = parseRequestTarget(request.method, request.target);
        record.range = request.get_header_value("Range");
        // Recorded before any fault or method check, so refused and faulted requests are recorded
        // too.
        recordRequest(record);
        const std::optional<Fault> fault = faultFor(record.path);
        if (fault && fault->kind == Fault::Kind::Status) {
            response.status = fault->status;
            response.set_content("status " + std::to_string(fault->status) + "\n", "text/plain");
            return;
        }
        if (fault && fault->kind == Fault::Kind::DropConnection) {
            // The connection is shut down before any answer, so httplib's attempt to write the 500
            // fails.
            shutDownConnection(request);
            response.status = 500;
            return;
        }
        if (fault && fault->kind == Fault::Kind::Redirect) {
            // A Redirect whose status is outside 300–399 is sent as 302.
            response.status = fault->status >= 300 && fault->status < 400 ? fault->status : 302;
            response.set_header("Location", fault->location);
            return;
        }
        // After the delay the request is answered as if no fault were set; deliver also treats
        // Delay as no fault.
        if (fault && fault->kind == Fault::Kind::Delay)
            std::this_thread::sleep_for(fault->delay);
        // Methods other than GET and HEAD get 405, but only after any Status, DropConnection or
        // Redirect fault has had its turn.
        if (request.method != "GET" && request.method != "HEAD") {
            response.status = 405;
            return;
        }
        std::string type;
        const std::optional<Body> body = content(record, type);
        if (!body) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        deliver(request, response, fault, *body, type);
    }

    std::optional<Body> content(const RequestRecord &record, std::string &type)
    {
        // The search page is built in memory at its fixed path; every other path must name a file
        // inside root.
        if (record.path == "/soft/" + std::string(formats::kSearchPage)) {
            const std::string keyword = queryValue(record.rawQuery, "keyword");
            type = "text/html; charset=gbk";
            return Body::text(listPage(searchHeading(keyword), searchPapers(documents, keyword, kSearchLimit)));
        }
        const std::optional<fs::path> file = fileInside(root, record.path);
        if (!file)
            return std::nullopt;
        type = contentTypeOf(*file);
        return Body::file(*file);
    }

    // A range is answered when asked for, unless the fault says the server ignores ranges or
    // If-Range names another version of the file. httplib must not cut the answer again.
    static std::optional<std::pair<size_t, size_t>> rangeOf(
        const httplib::Request &request, const std::optional<Fault> &fault, const Body &body)
    {
        // Clears httplib's parsed ranges, because deliver cuts the body itself and httplib must
        // not apply the range a second time.
        const_cast<httplib::Request &>(request).ranges.clear();
        if (fault
            && (fault->kind == Fault::Kind::IgnoreRanges || fault->kind == Fault::Kind::Chunked
                || fault->kind == Fault::Kind::CloseDelimited))
            return std::nullopt;
        const std::string ifRange = request.get_header_value("If-Range");
        // If-Range must equal the ETag or Last-Modified exactly; text bodies have neither, so any
        // If-Range sends them whole.
        if (!ifRange.empty() && ifRange != body.etag() && ifRange != body.lastModified())
            return std::nullopt;
        return singleRange(request.get_header_value("Range"), body.size());
    }

    size_t rateFor(const std::optional<Fault> &fault)
    {
        // A Slow fault's rate replaces the server's rate; 0 means no pacing.
        if (fault && fault->kind == Fault::Kind::Slow)
            return fault->rate;
        std::lock_guard lock(mutex);
        return rate;
    }

    void deliver(const httplib::Request &request, httplib::Response &response, const std::optional<Fault> &fault,
        const Body &body, const std::string &type)
    {
        if (!body.etag().empty()) {
            response.set_header("ETag", body.etag());
            response.set_header("Last-Modified", body.lastModified());
            response.set_header("Accept-Ranges", "bytes");
        }
        const auto range = rangeOf(request, fault, body);
        const size_t first = range ? range->first : 0;
        // A range of (90, 99) gives a length of 10.
        const size_t length = range ? range->second - range->first + 1 : body.size();
        response.status = range ? 206 : 200;
        if (range)
            response.set_header("Content-Range",
                "bytes " + std::to_string(range->first) + "-" + std::to_string(range->second) + "/"
                    + std::to_string(body.size()));
        // Without a fault, Delay is chosen, and it falls through to the default, paced delivery.
        const Fault::Kind kind = fault ? fault->kind : Fault::Kind::Delay;
        switch (kind) {
        case Fault::Kind::Endless:
            // Sends 64 KiB of 'x' again and again, ignoring the body and any range, until a write
            // fails.
            response.set_chunked_content_provider(type, [](size_t, httplib::DataSink &sink) {
                static const std::string filler(65536, 'x');
                return sink.write(filler.data(), filler.size());
            });
            return;
        case Fault::Kind::Chunked:
            // Sends the body in 4096-byte chunks; rangeOf refused any range for this kind, so
            // offsets run from 0. An empty body sends no data and ends at once.
            response.set_chunked_content_provider(type, [body](size_t offset, httplib::DataSink &sink) {
                const size_t piece = std::min<size_t>(body.size() - offset, 4096);
                if (piece > 0 && !body.send(offset, piece, sink))
                    return false;
                if (offset + piece == body.size())
                    sink.done();
                return true;
            });
            return;
        case Fault::Kind::CloseDelimited:
            // No length is declared; the provider sends pieces until the offset reaches the body
            // size, then ends the answer with done.
            response.set_content_provider(type, [body](size_t offset, httplib::DataSink &sink) {
                if (offset < body.size())
                    return body.send(offset, kPiece, sink);
                sink.done();
                return true;
            });
            return;
        case Fault::Kind::CutShort: {
            // The declared length stays whole, but only the fault's byte count is sent before the
            // provider fails: with a length of 1000 and 300 bytes, 300 are sent.
            const size_t sent = std::min(fault->bytes, length);
            response.set_content_provider(
                length, type, [body, first, sent](size_t offset, size_t, httplib::DataSink &sink) {
                    return offset < sent && body.send(first + offset, std::min(kPiece, sent - offset), sink);
                });
            return;
        }
        default: {
            const size_t bytesPerSecond = rateFor(fault);
            response.set_content_provider(
                length, type, [body, first, bytesPerSecond](size_t offset, size_t, httplib::DataSink &sink) {
                    // Pieces are a tenth of the rate, between 1 byte and kPiece, each followed by
                    // a sleep matching its share of a second: at 20000 B/s, 2000-byte pieces with
                    // 100 ms sleeps; at 5 B/s, 1-byte pieces every 200 ms.
                    const size_t piece =
                        bytesPerSecond > 0 ? std::clamp<size_t>(bytesPerSecond / 10, 1, kPiece) : kPiece;
                    if (bytesPerSecond > 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(piece * 1000000 / bytesPerSecond));
                    return body.send(first + offset, piece, sink);
                });
        }
        }
    }

    // root and documents are fixed at construction; mutex guards faults, rate, logger and
    // recorder.
    fs::path root;
    std::vector<std::string> documents;
    std::mutex mutex;
    std::map<std::string, Fault> faults;
    size_t rate = 0;
    std::function<void(const std::string &)> logger;
    std::function<void(const RequestRecord &)> recorder;
    GuardedServer http;
};

Server::Server(const QString &root)
    : m_impl(std::make_unique<Impl>(root))
{
}

Server::~Server() = default;

int Server::bind(int port)
{
    // Small answers on a kept-alive connection must not wait for the peer's delayed ack.
    m_impl->http.set_tcp_nodelay(true);
    // Port 0 asks for any free port and returns the one bound; a failure to bind throws.
    const int bound =
        port == 0 ? m_impl->http.bind_to_any_port(kLoopback) : (m_impl->http.bind_to_port(kLoopback, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("Cannot listen on " + std::string(kLoopback) + ":" + std::to_string(port));
    return bound;
}

void Server::run()
{
    // Blocks while serving until stop is called; bind must come first.
    m_impl->http.listen_after_bind();
}

bool Server::isRunning() const
{
    return m_impl->http.is_running();
}

void Server::stop()
{
    m_impl->http.stop();
}

void Server::setLogger(std::function<void(const std::string &)> logger)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->logger = std::move(logger);
}

void Server::setRecorder(std::function<void(const RequestRecord &)> recorder)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->recorder = std::move(recorder);
}

void Server::setFault(const std::string &path, Fault fault)
{
    std::lock_guard lock(m_impl->mutex);
    // Faults are keyed by the decoded path, and a new fault replaces any fault already set for the
    // same path.
    m_impl->faults[path] = std::move(fault);
}

void Server::setRate(size_t bytesPerSecond)
{
    std::lock_guard lock(m_impl->mutex);
    // Read once when an answer is delivered, so a new rate applies only to later answers; 0
    // removes pacing.
    m_impl->rate = bytesPerSecond;
}

void Server::clearFault(const std::string &path)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults.erase(path);
}

void Server::clearFaults()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults.clear();
}

} // namespace site

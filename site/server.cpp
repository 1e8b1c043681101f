#include "server.h"

#include "gbk.h"
#include "pages.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace site {

namespace {

constexpr size_t kSearchLimit = 100;
constexpr const char *kLoopback = "127.0.0.1";

// Every connection holds a worker while it is open; with this many, a handful of slow clients
// leaves enough for everyone else.
constexpr int kWorkerThreads = 128;
// A request must arrive whole within this time and size, or its connection is closed: a client
// that sends slowly or without end holds a worker for a bounded time and bounded memory.
constexpr auto kRequestTime = std::chrono::seconds(10);
constexpr size_t kRequestLimit = 64 * 1024;
// The longest pause within a request, and the longest wait for the peer to take an answer.
constexpr auto kReadPause = std::chrono::seconds(5);
constexpr auto kWriteWait = std::chrono::seconds(5);

using Clock = std::chrono::steady_clock;

// False also when no time is left.
bool waitFor(int socket, short events, Clock::duration wait)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    pollfd entry{socket, events, 0};
    return milliseconds > 0 && ::poll(&entry, 1, int(milliseconds)) > 0;
}

// A connection's socket as httplib reads and writes it, holding each request it reads to the
// limits above.
class GuardedStream : public httplib::Stream {
public:
    explicit GuardedStream(int socket) : m_socket(socket) {}

    // Opens the time and byte budget of the next request.
    void startRequest()
    {
        m_left = kRequestLimit;
        m_deadline = Clock::now() + kRequestTime;
    }

    bool hasBuffered() const { return m_begin < m_end; }

    bool is_readable() const override { return hasBuffered() || waitFor(m_socket, POLLIN, readWait()); }
    bool is_writable() const override { return waitFor(m_socket, POLLOUT, kWriteWait); }

    ssize_t read(char *ptr, size_t size) override
    {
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
    Clock::duration readWait() const
    {
        return std::min<Clock::duration>(kReadPause, m_deadline - Clock::now());
    }

    bool fill()
    {
        if (!waitFor(m_socket, POLLIN, readWait()))
            return false;
        const ssize_t got = ::recv(m_socket, m_buffer, sizeof m_buffer, 0);
        m_begin = 0;
        m_end = got > 0 ? size_t(got) : 0;
        return got > 0;
    }

    void addressOf(int (*query)(int, sockaddr *, socklen_t *), std::string &ip, int &port) const
    {
        sockaddr_in address{};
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
        const auto until = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        while (svr_sock_ != INVALID_SOCKET && Clock::now() < until) {
            if (stream.hasBuffered() || waitFor(stream.socket(), POLLIN, std::chrono::milliseconds(100)))
                return true;
        }
        return false;
    }
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string contentTypeOf(const fs::path &file)
{
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=gbk"},  {".swf", "application/x-shockwave-flash"},
        {".doc", "application/msword"},       {".txt", "text/plain"},
        {".tmp", "application/octet-stream"}, {".log", "text/plain; charset=gbk"},
        {".sh", "application/x-sh"},          {".sig", "application/octet-stream"},
    };
    const auto found = types.find(file.extension().string());
    return found == types.end() ? "application/octet-stream" : found->second;
}

// The file a decoded path names inside root, or nothing when the path leaves root or
// names no regular file. Segments are GBK bytes; the disk spells file names in UTF-8.
std::optional<fs::path> fileInside(const fs::path &root, std::string_view path)
{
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
    if (path.back() == '/')
        file /= "index.html";
    std::error_code error;
    const fs::path real = fs::canonical(file, error);
    if (error || !fs::is_regular_file(real, error))
        return std::nullopt;
    const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (rootEnd != root.end())
        return std::nullopt;
    return real;
}

std::optional<std::string> fileBytes(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string queryValue(std::string_view query, std::string_view key)
{
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key)
            return eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return {};
}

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
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{}, local{};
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

std::string readableTarget(const std::string &target)
{
    return gbk::toQString(PercentDecode(target, false)).toStdString();
}

} // namespace

std::string PercentDecode(std::string_view text, bool plusIsBlank)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const int high = c == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += plusIsBlank && c == '+' ? ' ' : c;
        }
    }
    return out;
}

RequestRecord ParseRequestTarget(std::string_view method, std::string_view target)
{
    const size_t question = target.find('?');
    RequestRecord record;
    record.method = method;
    record.rawPath = target.substr(0, question);
    record.path = PercentDecode(record.rawPath, false);
    if (question != std::string_view::npos)
        record.rawQuery = target.substr(question + 1);
    return record;
}

struct Server::Impl {
    explicit Impl(const QString &rootDir)
        : root(fs::canonical(gbk::toFsPath(gbk::fromPath(rootDir)))), documents(documentNames(root))
    {
        http.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
        http.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
            answer(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
        http.set_logger([this](const httplib::Request &request, const httplib::Response &response) {
            std::lock_guard lock(mutex);
            if (logger) {
                const std::string length = response.get_header_value("Content-Length");
                logger(request.method + " " + readableTarget(request.target) + " " + std::to_string(response.status)
                       + " " + (length.empty() ? "-" : length));
            }
        });
    }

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
        const RequestRecord record = ParseRequestTarget(request.method, request.target);
        recordRequest(record);
        const std::optional<Fault> fault = faultFor(record.path);
        if (fault && fault->kind == Fault::Kind::Status) {
            response.status = fault->status;
            response.set_content("status " + std::to_string(fault->status) + "\n", "text/plain");
            return;
        }
        if (fault && fault->kind == Fault::Kind::DropConnection) {
            shutDownConnection(request);
            response.status = 500;
            return;
        }
        if (fault && fault->kind == Fault::Kind::Redirect) {
            response.status = fault->status >= 300 && fault->status < 400 ? fault->status : 302;
            response.set_header("Location", fault->location);
            return;
        }
        if (fault && fault->kind == Fault::Kind::Delay)
            std::this_thread::sleep_for(fault->delay);
        if (request.method != "GET" && request.method != "HEAD") {
            response.status = 405;
            return;
        }
        std::string body, type;
        if (!content(record, body, type)) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
            return;
        }
        response.status = 200;
        deliver(response, fault, std::move(body), type);
    }

    bool content(const RequestRecord &record, std::string &body, std::string &type)
    {
        if (record.path == "/soft/search.asp") {
            const std::string keyword = queryValue(record.rawQuery, "keyword");
            body = ListPage(SearchHeading(keyword), SearchPapers(documents, keyword, kSearchLimit));
            type = "text/html; charset=gbk";
            return true;
        }
        const std::optional<fs::path> file = fileInside(root, record.path);
        const std::optional<std::string> bytes = file ? fileBytes(*file) : std::nullopt;
        if (!bytes)
            return false;
        body = *bytes;
        type = contentTypeOf(*file);
        return true;
    }

    static void deliver(httplib::Response &response, const std::optional<Fault> &fault, std::string body,
                        const std::string &type)
    {
        const Fault::Kind kind = fault ? fault->kind : Fault::Kind::Delay;
        const auto shared = std::make_shared<std::string>(std::move(body));
        switch (kind) {
        case Fault::Kind::Endless:
            response.set_chunked_content_provider(type, [](size_t, httplib::DataSink &sink) {
                static const std::string filler(65536, 'x');
                return sink.write(filler.data(), filler.size());
            });
            return;
        case Fault::Kind::Chunked:
            response.set_chunked_content_provider(type, [shared](size_t offset, httplib::DataSink &sink) {
                const size_t piece = std::min<size_t>(shared->size() - offset, 4096);
                if (piece > 0)
                    sink.write(shared->data() + offset, piece);
                if (offset + piece == shared->size())
                    sink.done();
                return true;
            });
            return;
        case Fault::Kind::CloseDelimited:
            response.set_content_provider(type, [shared](size_t offset, httplib::DataSink &sink) {
                if (offset < shared->size())
                    sink.write(shared->data() + offset, shared->size() - offset);
                else
                    sink.done();
                return true;
            });
            return;
        case Fault::Kind::CutShort: {
            const size_t sent = std::min(fault->bytes, shared->size());
            response.set_content_provider(shared->size(), type,
                                          [shared, sent](size_t offset, size_t, httplib::DataSink &sink) {
                                              if (offset < sent)
                                                  sink.write(shared->data() + offset, sent - offset);
                                              return offset < sent;
                                          });
            return;
        }
        default:
            response.set_content(*shared, type);
        }
    }

    fs::path root;
    std::vector<std::string> documents;
    std::mutex mutex;
    std::map<std::string, Fault> faults;
    std::function<void(const std::string &)> logger;
    std::function<void(const RequestRecord &)> recorder;
    GuardedServer http;
};

Server::Server(const QString &root) : m_impl(std::make_unique<Impl>(root)) {}

Server::~Server() = default;

int Server::bind(int port)
{
    // Small answers on a kept-alive connection must not wait for the peer's delayed ack.
    m_impl->http.set_tcp_nodelay(true);
    const int bound = port == 0 ? m_impl->http.bind_to_any_port(kLoopback)
                                : (m_impl->http.bind_to_port(kLoopback, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("Cannot listen on " + std::string(kLoopback) + ":" + std::to_string(port));
    return bound;
}

void Server::run()
{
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
    m_impl->faults[path] = std::move(fault);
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

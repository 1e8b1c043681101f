/*
 * Exercises the HTTP client against a loopback server with fixed routes and against the test site.
 * It covers bodies read into memory or files, and failures thrown as http::Error with a telling
 * message while the target file keeps its old content. It also covers percent encoding, the body
 * size limit, and giving up on a body that trickles. Server listens on its own thread, and its
 * destructor releases a stalled handler before stopping so the thread can be joined.
 */
#include "common/files.h"
#include "common/http.h"
#include "site/testsite.h"

#include <QDir>
#include <QTemporaryDir>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A loopback server with a few fixed answers, one per path.
class Server {
public:
    // Routes are set before binding. The constructor then spins until the server runs, so a test's
    // first request cannot race the listening thread.
    Server()
    {
        m_server.Get(
            "/page", [](const httplib::Request &, httplib::Response &res) { res.set_content("hello", "text/html"); });
        m_server.Get("/echo",
            [](const httplib::Request &req, httplib::Response &res) { res.set_content(req.target, "text/plain"); });
        m_server.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("not here", "text/html");
        });
        m_server.Get("/broken", [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content("oops", "text/html");
        });
        m_server.Get("/moved", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/page"); });
        // Blocks until m_release is set, holding the connection open without sending a byte; this
        // is the idle-site case.
        m_server.Get("/stall", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return m_release; });
            res.set_content("late", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server()
    {
        {
            std::lock_guard lock(m_mutex);
            // Release comes before stop, otherwise a handler waiting in /stall would keep listen
            // from returning and join would never finish.
            m_release = true;
        }
        m_released.notify_all();
        m_server.stop();
        m_thread.join();
    }

    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
};

// A port on loopback that nobody listens on: bound for a moment, then closed.
int closedPort()
{
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads which one it was.
    // After close nothing listens there, so a connect to it is refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

} // namespace

TEST(Http, GetsBodiesIntoMemoryAndFiles)
{
    Server server;
    EXPECT_EQ(http::get(server.url("/page")), "hello");

    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    // The progress callback keeps only the latest pair; 5 is the length of "hello" for both.
    std::int64_t lastReceived = 0, lastTotal = 0;
    http::Options options;
    options.progress = [&](std::int64_t received, std::int64_t total) {
        lastReceived = received;
        lastTotal = total;
    };
    // The file exists beforehand, so the test shows getToFile replaces its content.
    files::writeFileAtomically(path, "old content");
    http::getToFile(server.url("/page"), path, options);
    EXPECT_EQ(files::readFile(path), "hello");
    EXPECT_EQ(lastReceived, 5);
    EXPECT_EQ(lastTotal, 5);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
}

TEST(Http, EveryFailureThrowsAndLeavesTheFileAsItWas)
{
    Server server;
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/page";
    http::Options quick;
    // The low-speed window is cut to one second so the stalled request fails quickly.
    quick.lowSpeedTime = std::chrono::milliseconds(1000);
    // The flag is already set before the call, so the cancelled case never gets a body.
    std::atomic_bool cancelled {true};
    http::Options cancelling;
    cancelling.cancel = &cancelled;
    const struct Case {
        const char *what;
        std::string url;
        const http::Options &options;
        const char *message;
    } cases[] = {
        {"not found", server.url("/missing"), {}, "status 404"},
        {"server error", server.url("/broken"), {}, "status 500"},
        {"redirect not followed", server.url("/moved"), {}, "status 302"},
        {"connection refused", refused, {}, "failed"},
        {"idle site", server.url("/stall"), quick, "failed"},
        {"cancelled", server.url("/page"), cancelling, "cancelled"},
        {"not http", "file:///etc/passwd", {}, "failed"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.dat");
    files::writeFileAtomically(path, "old");
    // Each case is tried into the file and into memory; afterwards the file still holds "old" and
    // is still the only file in the folder.
    for (const Case &c : cases) {
        try {
            http::getToFile(c.url, path, c.options);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const http::Error &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_THROW(http::get(c.url, c.options), http::Error) << c.what;
        EXPECT_EQ(files::readFile(path), "old") << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.what;
    }
}

TEST(Http, FileThatCannotBeWrittenIsAFailure)
{
    Server server;
    QTemporaryDir dir;
    // A target folder that does not exist is reported as http::Error too.
    EXPECT_THROW(http::getToFile(server.url("/page"), dir.filePath("no/such/folder.dat")), http::Error);
}

TEST(Http, PercentEncodingKeepsOnlyUnreservedBytes)
{
    EXPECT_EQ(http::percentEncode("aZ09-._~"), "aZ09-._~");
    // Each reserved byte becomes % and two uppercase hex digits, and the space becomes %20 rather
    // than +.
    EXPECT_EQ(http::percentEncode("a b&c#d+e%f/g?h=i"), "a%20b%26c%23d%2Be%25f%2Fg%3Fh%3Di");
    EXPECT_EQ(http::percentEncode("\xD3\xEF\xCE\xC4"), "%D3%EF%CE%C4");

    Server server;
    // /echo returns the target as the server received it, so the encoded query goes over the wire
    // unchanged.
    EXPECT_EQ(http::get(server.url("/echo?k=" + http::percentEncode("a b&c"))), "/echo?k=a%20b%26c");
}

TEST(Http, BodiesPastTheSizeLimitFailLikeCutOnes)
{
    QTemporaryDir siteDir;
    files::writeFileAtomically(siteDir.filePath("page.html"), "page");
    files::writeFileAtomically(siteDir.filePath("big.html"), std::string(5000, 'b'));
    testsite::TestSite site(siteDir.path());
    // endless makes the site keep sending /page.html without end, so even the default limit has to
    // stop it.
    site.endless("/page.html");
    http::Options small;
    // big.html has 5000 bytes, past this 4096-byte limit.
    small.sizeLimit = 4096;
    const struct Case {
        const char *what;
        std::string path;
        const http::Options &options;
    } cases[] = {
        {"endless body, default limit", "/page.html", {}},
        {"endless body, small limit", "/page.html", small},
        {"announced length past the limit", "/big.html", small},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.dat");
    files::writeFileAtomically(path, "old");
    for (const Case &c : cases) {
        for (const bool toFile : {false, true}) {
            try {
                // The void cast gives both branches of the conditional the same type.
                toFile ? http::getToFile(site.url(c.path), path, c.options)
                       : void(http::get(site.url(c.path), c.options));
                ADD_FAILURE() << c.what << ": no error";
            } catch (const http::Error &e) {
                EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << c.what << ": " << e.what();
            }
        }
        EXPECT_EQ(files::readFile(path), "old") << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.what;
    }

    http::Options unlimited;
    // nullopt removes the limit, so the same 5000-byte page is read whole.
    unlimited.sizeLimit = std::nullopt;
    EXPECT_EQ(http::get(site.url("/big.html"), unlimited).size(), 5000u);
}

// A site that keeps sending, a few bytes a second, is given up like one that stalls.
TEST(Http, ATricklingBodyIsGivenUp)
{
    QTemporaryDir siteDir;
    files::writeFileAtomically(siteDir.filePath("page.html"), std::string(2000, 'p'));
    testsite::TestSite site(siteDir.path());
    site.slow("/page.html", 2);
    http::Options quick;
    quick.lowSpeedTime = std::chrono::milliseconds(1000);
    QTemporaryDir dir;
    for (const bool toFile : {false, true}) {
        try {
            toFile ? http::getToFile(site.url("/page.html"), dir.filePath("page.html"), quick)
                   : void(http::get(site.url("/page.html"), quick));
            ADD_FAILURE() << "no error";
        } catch (const http::Error &e) {
            EXPECT_NE(std::string(e.what()).find("failed"), std::string::npos) << e.what();
        }
    }
    // Neither the finished page nor a temporary file is left in the folder.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

/*
 * Drives the test site's HTTP server over raw loopback sockets, sending each request target byte
 * for byte and reading until the server closes. The shared fixture starts one server for the suite
 * and clears its faults and request log before every test, so each test sees only its own
 * requests. The limits fixture starts a server of its own over a one-page folder for each test.
 * Tests cover GBK file names sent raw and percent-encoded, paths reaching outside the folder,
 * search, request recording, injected faults, a delayed request beside others, and slow or
 * oversized requests.
 */
#include "site/testsite.h"

#include "common/files.h"
#include "common/gbk.h"
#include "site/pages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

// What came back for one request, read until the server closed the connection.
struct Exchange {
    std::string raw;

    // Without a blank line the whole reply counts as the head.
    std::string head() const { return raw.substr(0, raw.find("\r\n\r\n")); }
    std::string body() const
    {
        return raw.find("\r\n\r\n") == std::string::npos ? "" : raw.substr(raw.find("\r\n\r\n") + 4);
    }
    // Reads the three digits after "HTTP/1.1 ". A reply of 12 bytes or fewer, such as none at all
    // from a dropped connection, gives 0.
    int status() const { return raw.size() > 12 ? std::stoi(raw.substr(9, 3)) : 0; }
    std::string header(const std::string &name) const
    {
        const std::string h = head();
        // The leading CRLF keeps the status line from matching, and the name must match case and
        // all. A missing header gives an empty string.
        const size_t at = h.find("\r\n" + name + ": ");
        if (at == std::string::npos)
            return {};
        // Skips the CRLF, the name, and the colon and blank.
        const size_t from = at + name.size() + 4;
        return h.substr(from, h.find("\r\n", from) - from);
    }
};

// A connection to the server on loopback whose reads and writes give up after a while.
int connectTo(int port, int waitSeconds = 20)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With both timeouts set, a silent server makes recv fail after waitSeconds instead of
    // blocking the test.
    timeval wait {waitSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
        throw std::runtime_error("cannot connect");
    return fd;
}

// Everything the server sends until it closes the connection.
Exchange readToEnd(int fd)
{
    Exchange exchange;
    char buffer[65536];
    // Stops when the server closes (0) or on an error or timeout (below 0), then closes the socket
    // in either case.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        exchange.raw.append(buffer, size_t(got));
    ::close(fd);
    return exchange;
}

// Sends the target byte for byte, as no client library would, and reads to the end.
Exchange fetch(int port, const std::string &target, const std::string &method = "GET")
{
    const int fd = connectTo(port);
    // Connection: close makes the server end the exchange, which is what readToEnd waits for.
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return readToEnd(fd);
}

std::string percentEncoded(std::string_view bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        // Every byte that is not alphanumeric becomes %XX in upper-case hex: a space becomes %20,
        // "_" becomes %5F and "." becomes %2E. Bytes above 127 are escaped as well.
        out += std::isalnum(c) ? std::string(1, char(c)) : std::string(hex);
    }
    return out;
}

std::string linkOf(const std::string &fullName)
{
    std::string link;
    // Only blanks are escaped; every other byte, GBK included, is sent as it is.
    for (char c : fullName)
        link += c == ' ' ? std::string("%20") : std::string(1, c);
    return link;
}

// Reads a hex size line, takes that many bytes, skips the CRLF after them, and stops at the
// zero-size chunk. "5\r\nhello\r\n0\r\n\r\n" gives "hello".
std::string dechunked(std::string body)
{
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t lineEnd = body.find("\r\n", at);
        const size_t size = std::stoul(body.substr(at, lineEnd - at), nullptr, 16);
        if (size == 0)
            return out;
        out += body.substr(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
}

class SiteServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { site = new testsite::TestSite(); }
    static void TearDownTestSuite() { delete site; }
    void SetUp() override
    {
        site->clearFaults();
        site->clearRequests();
    }

    // Returns the first catalog paper whose name holds a blank, so both ways of writing a blank in
    // a target apply.
    static const site::Paper &blankPaper()
    {
        for (const site::Paper *paper : site->catalog().papers()) {
            if (paper->name.find(' ') != std::string::npos)
                return *paper;
        }
        throw std::runtime_error("no paper with a blank");
    }

    static std::string document(const site::Paper &paper)
    {
        return *files::readFile(site->root() + "/doc/" + gbk::toPath(paper.fullName));
    }

    static inline testsite::TestSite *site = nullptr;
};

TEST_F(SiteServer, ServesFilesByRawOrEncodedGbkNamesWithTheirLength)
{
    const site::Paper &paper = blankPaper();
    const std::string expected = document(paper);
    // A target with only blanks escaped and a fully percent-encoded target must reach the same
    // file.
    for (const std::string &target : {"/doc/" + linkOf(paper.fullName), "/doc/" + percentEncoded(paper.fullName)}) {
        const Exchange got = fetch(site->port(), target);
        EXPECT_EQ(got.status(), 200) << target;
        EXPECT_EQ(got.header("Content-Length"), std::to_string(expected.size()));
        EXPECT_EQ(got.body(), expected);
    }
    // HEAD must report the same Content-Length but send no body.
    const Exchange head = fetch(site->port(), "/doc/" + linkOf(paper.fullName), "HEAD");
    EXPECT_EQ(head.status(), 200);
    EXPECT_EQ(head.header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(head.body(), "");

    EXPECT_EQ(fetch(site->port(), "/doc/no-such-paper.doc").status(), 404);
    EXPECT_EQ(fetch(site->port(), "/update/update.txt").body(), "http://" + site->host() + "/update/pemra-update-3.sh");
}

TEST_F(SiteServer, NeverServesAPathOutsideTheFolder)
{
    // Makes a folder beside the root holding a secret, plus a link inside the root that points to
    // it. Every target, whether it uses literal or encoded dots, encoded slashes or backslashes,
    // the link, or the keys folder beside the root, must get 404 and none of the text.
    QDir(site->root()).mkpath("../outside");
    files::writeFileAtomically(site->root() + "/../outside/secret.txt", "secret");
    QFile::link(site->root() + "/../outside", site->root() + "/linked");
    for (const char *target : {"/../outside/secret.txt", "/doc/../../outside/secret.txt", "/%2e%2e/outside/secret.txt",
             "/soft/..%2f..%2foutside%2fsecret.txt", "/soft/%2E%2E/%2E%2E/outside/secret.txt",
             "/doc/..%5c..%5coutside%5csecret.txt", "/linked/secret.txt", "/../www-keys/update.key",
             "/%2e%2e/www-keys/update.key"}) {
        const Exchange got = fetch(site->port(), target);
        EXPECT_EQ(got.status(), 404) << target;
        EXPECT_EQ(got.raw.find("secret"), std::string::npos) << target;
        EXPECT_EQ(got.raw.find("PRIVATE"), std::string::npos) << target;
    }
}

TEST_F(SiteServer, SearchFindsPapersHoldingEveryWordForRawAndEncodedKeywords)
{
    // The expected papers hold both GBK words in their names; both lists are sorted so order does
    // not matter.
    const std::string words = gbk::literal("数学 北京");
    std::vector<std::string> expected;
    for (const site::Paper *paper : site->catalog().papers()) {
        if (paper->name.find(gbk::literal("数学")) != std::string::npos
            && paper->name.find(gbk::literal("北京")) != std::string::npos)
            expected.push_back(paper->fullName);
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_FALSE(expected.empty());

    std::string raw = words;
    // The raw form writes the blank as "+".
    std::replace(raw.begin(), raw.end(), ' ', '+');
    for (const std::string &keyword : {percentEncoded(words), raw}) {
        const Exchange got = fetch(site->port(), "/soft/search.asp?act=topic&keyword=" + keyword);
        EXPECT_EQ(got.status(), 200);
        std::vector<std::string> found;
        for (const site::Paper *paper : site->catalog().papers()) {
            // A paper is found when its title attribute appears in the reply.
            if (got.body().find("title=\"" + paper->fullName + "\"") != std::string::npos)
                found.push_back(paper->fullName);
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << keyword;
    }
    // An empty keyword must list no rows at all.
    EXPECT_EQ(fetch(site->port(), "/soft/search.asp?act=topic&keyword=").body().find("<tr>"), std::string::npos);
    // The character FD D1 is no part of 数学 (CA FD D1 A7), though its bytes stand in it.
    const std::vector<std::string> maths = {gbk::literal("01_01_002_001_000_3_数学.doc")};
    EXPECT_TRUE(site::searchPapers(maths, "\xFD\xD1", 10).empty());
    EXPECT_EQ(site::searchPapers(maths, gbk::literal("学"), 10), maths);
    // The keyword must not be echoed back as a raw tag.
    EXPECT_EQ(fetch(site->port(), "/soft/search.asp?act=topic&keyword=%3Cscript%3E").body().find("<script>"),
        std::string::npos);
}

TEST_F(SiteServer, RecordsPathsAndRawQueryBytes)
{
    // The query mixes raw GBK bytes with a %20. rawQuery must keep both as sent, while path is
    // percent-decoded.
    const std::string query = "act=topic&keyword=" + gbk::literal("语文") + "%20x";
    fetch(site->port(), "/soft/search.asp?" + query);
    fetch(site->port(), "/doc/a%20b.doc");
    const std::vector<site::RequestRecord> seen = site->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/soft/search.asp");
    EXPECT_EQ(seen[0].rawQuery, query);
    EXPECT_EQ(seen[1].rawPath, "/doc/a%20b.doc");
    EXPECT_EQ(seen[1].path, "/doc/a b.doc");
    EXPECT_EQ(seen[1].rawQuery, "");
    // requestCount is keyed by the decoded path.
    EXPECT_EQ(site->requestCount("/doc/a b.doc"), 1u);
}

TEST_F(SiteServer, FaultsChangeHowAPathIsAnswered)
{
    const site::Paper &paper = blankPaper();
    const std::string path = "/doc/" + paper.fullName;
    const std::string target = "/doc/" + linkOf(paper.fullName);
    const std::string expected = document(paper);

    // Each fault set on the path replaces the one before, as the sequence of answers shows.
    site->failWith(path, 503);
    EXPECT_EQ(fetch(site->port(), target).status(), 503);

    site->redirect(path, "http://127.0.0.1:1/elsewhere.doc");
    Exchange got = fetch(site->port(), target);
    EXPECT_EQ(got.status(), 302);
    EXPECT_EQ(got.header("Location"), "http://127.0.0.1:1/elsewhere.doc");

    site->chunked(path);
    got = fetch(site->port(), target);
    EXPECT_EQ(got.status(), 200);
    EXPECT_EQ(got.header("Content-Length"), "");
    EXPECT_EQ(got.header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(dechunked(got.body()), expected);

    site->closeDelimited(path);
    got = fetch(site->port(), target);
    EXPECT_EQ(got.status(), 200);
    EXPECT_EQ(got.header("Content-Length"), "");
    EXPECT_EQ(got.header("Transfer-Encoding"), "");
    EXPECT_EQ(got.body(), expected);

    // The full length is still announced, but only the first 100 bytes arrive before the close.
    site->cutShort(path, 100);
    got = fetch(site->port(), target);
    EXPECT_EQ(got.header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(got.body(), expected.substr(0, 100));

    site->dropConnection(path);
    EXPECT_EQ(fetch(site->port(), target).raw, "");

    site->clearFault(path);
    EXPECT_EQ(fetch(site->port(), target).body(), expected);
    // All seven fetches are recorded, faulted or not.
    EXPECT_EQ(site->requestCount(path), 7u);
}

TEST_F(SiteServer, OtherRequestsAreAnsweredWhileADelayedOneWaits)
{
    site->delay("/soft/new/index_1.html", std::chrono::milliseconds(300));
    auto delayed = std::async(std::launch::async, [] { return fetch(site->port(), "/soft/new/index_1.html"); });
    // Spins until the server has logged the delayed request, so the second fetch is made while the
    // first is held.
    while (site->requestCount("/soft/new/index_1.html") == 0)
        std::this_thread::yield();
    EXPECT_EQ(fetch(site->port(), "/soft/best/index_1.html").status(), 200);
    const Exchange late = delayed.get();
    EXPECT_EQ(late.status(), 200);
    EXPECT_EQ(late.body(), *files::readFile(site->root() + "/soft/new/index_1.html"));
}

} // namespace

namespace {

TEST(TestSiteOverAFolder, ServesWhatTheTestMade)
{
    QTemporaryDir temp;
    QDir(temp.path()).mkpath("update");
    files::writeFileAtomically(temp.filePath("update/version.tmp"), "[Version]\r\nVersionTemp=7\r\n");
    testsite::TestSite site(temp.path());
    const Exchange got = fetch(site.port(), "/update/version.tmp");
    EXPECT_EQ(got.status(), 200);
    EXPECT_EQ(got.body(), "[Version]\r\nVersionTemp=7\r\n");
    // A server over a plain folder has an empty catalog, and url builds a loopback address on its
    // port.
    EXPECT_TRUE(site.catalog().roots.empty());
    EXPECT_EQ(
        site.url("/update/version.tmp"), "http://127.0.0.1:" + std::to_string(site.port()) + "/update/version.tmp");
}

} // namespace

namespace {

class SiteServerLimits : public ::testing::Test {
protected:
    SiteServerLimits()
    {
        // The page is written before the server starts over the folder.
        files::writeFileAtomically(temp.filePath("page.html"), "page");
        site = std::make_unique<testsite::TestSite>(temp.path());
    }

    QTemporaryDir temp;
    std::unique_ptr<testsite::TestSite> site;
};

TEST_F(SiteServerLimits, SlowClientsNeitherStarveOthersNorKeepTheirConnection)
{
    // More clients than the server had workers, each sending a request one byte at a time.
    constexpr int kSlowClients = 40;
    std::vector<int> slow;
    for (int i = 0; i < kSlowClients; ++i)
        slow.push_back(connectTo(site->port(), 30));
    std::atomic_bool done {false};
    std::thread trickle([&] {
        // The request never reaches its closing blank line. At 1050 bytes and one byte every 500
        // ms it would take about 525 s, so done ends it early.
        const std::string request = "GET /page.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(1000, 's');
        for (size_t at = 0; at < request.size() && !done; ++at) {
            for (const int fd : slow)
                ::send(fd, &request[at], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });

    EXPECT_EQ(fetch(site->port(), "/page.html").body(), "page");
    for (const int fd : slow) {
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        // Each slow connection must be closed (0) or reset. A recv that times out after 30 s
        // counts as kept.
        if (got != 0 && !(got < 0 && errno == ECONNRESET)) {
            ADD_FAILURE() << "the server keeps a request that never completes";
            break;
        }
    }
    // done is set before the sockets close and the thread is joined, so the thread stops after its
    // current sleep.
    done = true;
    for (const int fd : slow)
        ::close(fd);
    trickle.join();
}

TEST_F(SiteServerLimits, HugeHeadersAreRefusedAndTheServerGoesOn)
{
    const int fd = connectTo(site->port());
    std::string request = "GET /page.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    const std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    // Each filler line is 1012 bytes, so the header grows past 8 MiB.
    while (request.size() < 8 * 1024 * 1024)
        request += line;
    request += "\r\n";
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t now = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        // The server may close while the request is still being sent, so sending stops at the
        // first failure.
        if (now <= 0)
            break;
        sent += size_t(now);
    }
    EXPECT_NE(readToEnd(fd).status(), 200);
    // A fresh request afterwards must still be answered.
    EXPECT_EQ(fetch(site->port(), "/page.html").body(), "page");
}

} // namespace

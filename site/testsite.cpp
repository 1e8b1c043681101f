/*
 * Serves a site folder over HTTP on a background thread and gives tests its address, a log of its
 * requests and per-path faults. A site comes either generated for a profile into a temporary
 * folder or from a folder the test made; both constructors go through start, which binds a port,
 * starts the server thread and waits until the server runs. The recorder callback runs on the
 * server thread while the query methods run on the test's, so the request log is touched only
 * under m_mutex. Each fault setter builds a Fault of one kind, fills just the fields that kind
 * uses and hands it to the server.
 */
#include "site/testsite.h"

#include "site/generator.h"

#include <algorithm>
#include <stdexcept>

namespace testsite {

namespace {

// Only the kind is set; every other field keeps its default, which fault kinds without parameters
// rely on.
site::Fault faultOf(site::Fault::Kind kind)
{
    site::Fault fault;
    fault.kind = kind;
    return fault;
}

} // namespace

TestSite::TestSite(site::Profile profile)
    : m_temp(std::make_unique<QTemporaryDir>())
{
    if (!m_temp->isValid())
        throw std::runtime_error("Cannot make a temporary folder for the test site");
    const QString root = m_temp->filePath("www");
    site::generate(root, {profile, "127.0.0.1:1"});
    m_catalog = site::buildCatalog(profile);
    start(root);
    // Must come after start: host() reads the port that bind chose, which is not known while
    // generating.
    site::writePackageAddress(m_root, host());
}

TestSite::TestSite(const QString &root)
{
    start(root);
}

void TestSite::start(const QString &root)
{
    // The served folder is derived from root by foldersOf; installDir later derives the install
    // folder from this served folder, not from root.
    m_root = site::foldersOf(root).served;
    m_server = std::make_unique<site::Server>(m_root);
    // Runs on the server thread, hence the lock shared with requests, requestCount and
    // clearRequests.
    m_server->setRecorder([this](const site::RequestRecord &record) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(record);
    });
    // Port 0 leaves the choice to the system; the bound port is kept for host and url.
    m_port = m_server->bind(0);
    // The raw pointer stays valid for the thread's whole life because the destructor joins the
    // thread before m_server is destroyed.
    m_thread = std::thread([server = m_server.get()] { server->run(); });
    // The constructor returns only once the server reports itself running.
    while (!m_server->isRunning())
        std::this_thread::yield();
}

TestSite::~TestSite()
{
    // Stopping first lets run return, so that the join can finish.
    m_server->stop();
    m_thread.join();
}

QString TestSite::root() const
{
    return m_root;
}

QString TestSite::installDir() const
{
    return site::foldersOf(m_root).install;
}

const site::Catalog &TestSite::catalog() const
{
    return m_catalog;
}

int TestSite::port() const
{
    return m_port;
}

std::string TestSite::host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string TestSite::url(std::string_view path) const
{
    return "http://" + host() + std::string(path);
}

std::vector<site::RequestRecord> TestSite::requests() const
{
    std::lock_guard lock(m_mutex);
    // A copy, so the caller can read it while the server thread goes on appending.
    return m_requests;
}

size_t TestSite::requestCount(std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    // Exact comparison with each record's decoded path, counted under the lock.
    return size_t(std::count_if(
        m_requests.begin(), m_requests.end(), [&](const site::RequestRecord &record) { return record.path == path; }));
}

void TestSite::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void TestSite::failWith(const std::string &path, int status)
{
    site::Fault fault = faultOf(site::Fault::Kind::Status);
    fault.status = status;
    m_server->setFault(path, fault);
}

void TestSite::redirect(const std::string &path, const std::string &location, int status)
{
    site::Fault fault = faultOf(site::Fault::Kind::Redirect);
    fault.status = status;
    fault.location = location;
    m_server->setFault(path, fault);
}

void TestSite::delay(const std::string &path, std::chrono::milliseconds wait)
{
    site::Fault fault = faultOf(site::Fault::Kind::Delay);
    fault.delay = wait;
    m_server->setFault(path, fault);
}

void TestSite::chunked(const std::string &path)
{
    m_server->setFault(path, faultOf(site::Fault::Kind::Chunked));
}

void TestSite::closeDelimited(const std::string &path)
{
    m_server->setFault(path, faultOf(site::Fault::Kind::CloseDelimited));
}

void TestSite::cutShort(const std::string &path, size_t bytesSent)
{
    site::Fault fault = faultOf(site::Fault::Kind::CutShort);
    fault.bytes = bytesSent;
    m_server->setFault(path, fault);
}

void TestSite::dropConnection(const std::string &path)
{
    m_server->setFault(path, faultOf(site::Fault::Kind::DropConnection));
}

void TestSite::endless(const std::string &path)
{
    m_server->setFault(path, faultOf(site::Fault::Kind::Endless));
}

void TestSite::ignoreRanges(const std::string &path)
{
    m_server->setFault(path, faultOf(site::Fault::Kind::IgnoreRanges));
}

void TestSite::slow(const std::string &path, size_t bytesPerSecond)
{
    site::Fault fault = faultOf(site::Fault::Kind::Slow);
    fault.rate = bytesPerSecond;
    m_server->setFault(path, fault);
}

void TestSite::clearFault(const std::string &path)
{
    m_server->clearFault(path);
}

void TestSite::clearFaults()
{
    m_server->clearFaults();
}

} // namespace testsite

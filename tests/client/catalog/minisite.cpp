/*
 * Runs a cpp-httplib server on a free loopback port in its own thread, serving a temporary folder
 * and answering searches with a list page. A handler that runs before routing records every
 * request and applies any delay or failure status set for its path. The maps and the request log
 * are shared between the server threads and the test thread, so each access takes m_mutex.
 */
#include "minisite.h"

#include "files.h"
#include "gbk.h"

#include <QDir>
#include <QFileInfo>

#include <httplib.h>

MiniSite::MiniSite() : m_server(std::make_unique<httplib::Server>())
{
    m_server->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        std::chrono::milliseconds wait{0};
        int failure = 0;
        {
            std::lock_guard lock(m_mutex);
            // Every request is logged, including the ones that are then failed.
            m_requests.push_back({req.path, req.target});
            if (auto found = m_delays.find(req.path); found != m_delays.end())
                wait = found->second;
            if (auto found = m_failures.find(req.path); found != m_failures.end())
                failure = found->second;
        }
        // The sleep happens after the lock is released, so a delayed path holds up neither other
        // requests nor the test thread.
        std::this_thread::sleep_for(wait);
        // Unhandled passes the request on to normal routing, which means the search route or the
        // mounted folder.
        if (failure == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = failure;
        res.set_content("failed", "text/html");
        return httplib::Server::HandlerResponse::Handled;
    });
    m_server->Get("/soft/search.asp", [](const httplib::Request &req, httplib::Response &res) {
        const std::string words = req.get_param_value("keyword");
        // The reply lists one paper named from the keyword, e.g. "x" gives
        // "01_01_000_000_000_1_x.doc".
        res.set_content(ListPage({"01_01_000_000_000_1_" + words + ".doc"}), "text/html");
    });
    m_server->set_mount_point("/", m_dir.path().toStdString());
    // Binding to any port picks a free one; host() reports it.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits until the server is listening, so requests made right after construction are answered.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

MiniSite::~MiniSite()
{
    // Stopping ends listen_after_bind, which lets the thread be joined.
    m_server->stop();
    m_thread.join();
}

std::string MiniSite::host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

void MiniSite::put(const std::string &path, const std::string &bytes)
{
    const QString file = m_dir.filePath(gbk::toPath(path));
    QDir().mkpath(QFileInfo(file).absolutePath());
    files::writeFileAtomically(file, bytes);
}

std::vector<Request> MiniSite::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t MiniSite::requestCount(const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    return size_t(std::count_if(m_requests.begin(), m_requests.end(), [&](const Request &r) { return r.path == path; }));
}

void MiniSite::failWith(const std::string &path, int status)
{
    std::lock_guard lock(m_mutex);
    m_failures[path] = status;
}

void MiniSite::delay(const std::string &path, std::chrono::milliseconds wait)
{
    std::lock_guard lock(m_mutex);
    m_delays[path] = wait;
}

std::string ListPage(const std::vector<std::string> &fullNames)
{
    std::string page = "<html><body><table>\r\n";
    for (const std::string &name : fullNames)
        page += "<tr>" + gbk::literal("<td>名称:") + "<a href=\"/doc/" + name + "\" title=\"" + name + "\">" + name
            + "</a></td><td>" + gbk::literal("大小") + "</td></tr>\r\n";
    return page + "</table></body></html>\r\n";
}

// A small site on loopback for the catalog's network tests: serves a folder, answers searches
// with one paper named after the words, records every request and fails or delays paths on
// request.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

struct Request {
    std::string path;      // percent-decoded
    std::string rawTarget; // as sent
};

class MiniSite {
public:
    MiniSite();
    ~MiniSite();

    QString root() const { return m_dir.path(); }
    std::string host() const;                 // "127.0.0.1:PORT"
    void put(const std::string &path, const std::string &bytes); // path below the root, GBK

    std::vector<Request> requests() const;
    size_t requestCount(const std::string &path) const;
    void failWith(const std::string &path, int status);
    void delay(const std::string &path, std::chrono::milliseconds wait);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::map<std::string, int> m_failures;
    std::map<std::string, std::chrono::milliseconds> m_delays;
};

// A list page holding one row per full name, as the site writes them.
std::string ListPage(const std::vector<std::string> &fullNames);

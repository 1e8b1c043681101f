// The site for integration tests: a generated (or test-made) site folder served in-process
// on 127.0.0.1 at a free port. It records every request and can be told, per path, to
// answer with an error status, a redirect, a delay, a body without Content-Length, a body
// cut short, a body without end, a dropped connection, a slow body, or the whole body for a
// range request.
//
// Generating needs the font database: tests that generate link pemra_testmain_gui.
#pragma once

#include "site/catalog.h"
#include "site/server.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsite {

class TestSite {
public:
    // Generates a site of the profile into a fresh temporary folder and serves it; its
    // update.txt names the package on this server.
    explicit TestSite(site::Profile profile = site::Profile::Tiny);
    // Serves a folder the test made.
    explicit TestSite(const QString &root);
    ~TestSite();
    TestSite(const TestSite &) = delete;
    TestSite &operator=(const TestSite &) = delete;

    QString root() const; // the served folder
    QString installDir() const; // installation data of a generated site (install() copies it)
    const site::Catalog &catalog() const; // what a generated site holds; empty for a test-made one

    int port() const;
    std::string host() const; // "127.0.0.1:PORT"
    std::string url(std::string_view path) const; // "http://127.0.0.1:PORT" + path ("/soft/...")

    // Every request so far, in order of arrival.
    std::vector<site::RequestRecord> requests() const;
    // How many requests named this decoded path.
    size_t requestCount(std::string_view path) const;
    void clearRequests();

    // Faults, keyed by the decoded path ("/doc/01_…_a b.doc"); each replaces the path's last one.
    void failWith(const std::string &path, int status);
    void redirect(const std::string &path, const std::string &location, int status = 302);
    void delay(const std::string &path, std::chrono::milliseconds wait);
    void chunked(const std::string &path); // no Content-Length, chunked transfer coding
    void closeDelimited(const std::string &path); // no Content-Length, the body ends at close
    void cutShort(const std::string &path, size_t bytesSent);
    void dropConnection(const std::string &path); // closed before any byte of an answer
    void endless(const std::string &path); // a success answer whose body never ends
    void ignoreRanges(const std::string &path); // a range request gets the whole body
    void slow(const std::string &path, size_t bytesPerSecond);
    void clearFault(const std::string &path);
    void clearFaults();

private:
    void start(const QString &root);

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_root;
    site::Catalog m_catalog {site::Profile::Tiny, {}};
    std::unique_ptr<site::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<site::RequestRecord> m_requests;
};

} // namespace testsite

// The demo site as a person meets it: made by the real `pemra-site generate` once per test
// program, served by `pemra-site serve` as a child process on a loopback port, with the request
// log that program prints; installations for it made by `pemra-site install`.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <string>
#include <vector>

namespace journey {

// One line of the site's request log.
struct LoggedRequest {
    std::string method;
    std::string path; // decoded, UTF-8: "/doc/01_…_数学 第1套.doc"
    int status = 0;
    std::string range; // the Range header ("bytes=1024-"); empty when none was sent
};

// A paper of the demo site that has an answer sheet.
struct DemoPaper {
    QString name; // what the catalog shows
    QString movie; // the reading file's name
    QString answer; // the answer sheet's file name
};

class DemoSite {
public:
    // The first paper of the generated site, by document name, that has an answer sheet.
    static DemoPaper paperWithAnswer();

    // Serves the generated demo site (rate: kilobytes a second, 0 for no limit).
    explicit DemoSite(int rateKb = 0);
    // Serves another folder, such as a variant() of the demo site.
    DemoSite(const QString &root, int rateKb);
    ~DemoSite();
    DemoSite(const DemoSite &) = delete;
    DemoSite &operator=(const DemoSite &) = delete;

    // The generated demo site: made at the first call of the test program and kept read-only.
    static QString generated();
    // "127.0.0.1:PORT": the one port every site of this test program is served on.
    static std::string host();
    // A private copy of the demo site in folder: its files are linked, not copied, so a journey
    // that changes one replaces it (replaceFile) and leaves the generated site untouched.
    static QString variant(const QTemporaryDir &folder);
    static void replaceFile(const QString &root, const QString &relativePath, const std::string &bytes);
    // Puts a fresh installation for this site into appDir, as scripts/run stages one.
    static void install(const QString &appDir, bool offerUpdate = false);

    QString root() const { return m_root; }
    // Every request the site logged so far, in order.
    std::vector<LoggedRequest> requests() const;
    // Requests whose decoded path is path.
    std::size_t count(const std::string &path) const;
    // Ends the server now; the log stays readable.
    void stop();

private:
    void start(int rateKb);

    QString m_root;
    QTemporaryDir m_logDir;
    QProcess m_server;
};

} // namespace journey

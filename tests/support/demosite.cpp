/*
 * Runs the real site program for the tests. Once per test program it generates the demo site into
 * a temporary folder. Each DemoSite then serves a folder with it as a child process, on one
 * loopback port shared by the whole program. The child's output goes to a log file in m_logDir:
 * start waits there for the serving line, and requests parses the request lines back out of it.
 * variant and replaceFile let a test change a hard-linked copy, while install and paperWithAnswer
 * work from the generated site.
 */
#include "tests/support/demosite.h"

#include "common/files.h"
#include "tests/support/waiting.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <stdexcept>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace journey {

namespace {

// How long start waits for the server to report that it is serving.
constexpr auto kServeWait = std::chrono::seconds(20);

int freePort()
{
    // Listening on port 0 lets the system pick a free port; the probe closes on return, leaving
    // that port free for the server.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free loopback port for the demo site");
    return probe.serverPort();
}

int sitePort()
{
    // Chosen once, so generate, install, host() and every served site agree on the same port, and
    // sites served one after another reuse it.
    static const int port = freePort();
    return port;
}

// Runs pemra-site with arguments to its end; throws with its output when it fails.
void runSiteTool(const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(PEMRA_SITE_PROGRAM, arguments);
    // Waits at most 300000 ms, five minutes; a timeout, a crash or a nonzero exit code all throw
    // with the merged output.
    if (!tool.waitForFinished(300000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw std::runtime_error(
            "pemra-site " + arguments.join(' ').toStdString() + " failed:\n" + tool.readAll().toStdString());
}

// "GET /doc/a b.doc 206 1024 bytes=10-": the path may hold blanks, so the line is read from both ends.
LoggedRequest parseLogLine(const QString &line)
{
    // After the "[site] " prefix, "GET /doc/a b.doc 206 1024 bytes=10-" gives range bytes=10-,
    // drops 1024, status 206 and method GET, and the rest joined back is /doc/a b.doc.
    QStringList words = line.mid(QStringLiteral("[site] ").size()).split(' ');
    LoggedRequest request;
    // Lines of fewer than four words give a request with status 0 and empty fields.
    if (words.size() < 4)
        return request;
    if (words.last().startsWith("bytes="))
        request.range = words.takeLast().toStdString();
    words.removeLast(); // the length
    request.status = words.takeLast().toInt();
    request.method = words.takeFirst().toStdString();
    // Everything from the first '?' on is dropped from the path.
    request.path = words.join(' ').section('?', 0, 0).toStdString();
    return request;
}

} // namespace

DemoSite::DemoSite(int rateKb)
    : m_root(generated())
{
    start(rateKb);
}

DemoSite::DemoSite(const QString &root, int rateKb)
    : m_root(root)
{
    start(rateKb);
}

DemoSite::~DemoSite()
{
    stop();
}

QString DemoSite::generated()
{
    // Static, so the folder and the generated site last until the test program ends; the lambda
    // runs on the first call only.
    static QTemporaryDir folder;
    static const QString root = [] {
        const QString served = folder.filePath("site");
        // The generated site is given the same host the servers will later listen on.
        runSiteTool({"generate", served, "--profile", "demo", "--host", QString::fromStdString(host())});
        return served;
    }();
    return root;
}

std::string DemoSite::host()
{
    return "127.0.0.1:" + std::to_string(sitePort());
}

QString DemoSite::variant(const QTemporaryDir &folder)
{
    const QString from = generated();
    const QString to = folder.filePath("site");
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        // Hard links share contents with the generated site, so a file written in place would
        // change both; replaceFile removes the link before writing.
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            throw std::runtime_error("cannot link " + target.toStdString());
    }
    return to;
}

void DemoSite::replaceFile(const QString &root, const QString &relativePath, const std::string &bytes)
{
    const QString path = root + "/" + relativePath;
    QFile::remove(path); // a linked file: the generated site keeps its own
    files::writeFileAtomically(path, bytes);
}

void DemoSite::install(const QString &appDir, bool offerUpdate)
{
    QStringList arguments {"install", generated(), appDir, "--host", QString::fromStdString(host())};
    if (offerUpdate)
        arguments << "--offer-update";
    runSiteTool(arguments);
}

void DemoSite::start(int rateKb)
{
    // A journey that crashes must not leave its site serving: the server ends with it.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Output goes straight to files, so the log outlives stop() and can be read at any time.
    m_server.setStandardOutputFile(m_logDir.filePath("site.log"));
    m_server.setStandardErrorFile(m_logDir.filePath("site.err"));
    m_server.start(PEMRA_SITE_PROGRAM,
        {"serve", m_root, "--port", QString::number(sitePort()), "--rate", QString::number(rateKb)});
    const auto serving = [this] {
        // Serving is detected by the word "serving" appearing anywhere in the log.
        return files::readFile(m_logDir.filePath("site.log")).value_or("").find("serving") != std::string::npos;
    };
    // Waiting ends early when the server exits. Unless it did report serving, start then throws
    // with its error output.
    WaitUntil([&] { return serving() || m_server.state() == QProcess::NotRunning; }, kServeWait);
    if (serving())
        return;
    throw std::runtime_error(
        "pemra-site serve did not start: " + files::readFile(m_logDir.filePath("site.err")).value_or(""));
}

void DemoSite::stop()
{
    // Once the server has stopped this does nothing, so the destructor may call it after an
    // explicit stop.
    if (m_server.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, then ten seconds' grace, then a kill; the final wait collects the exit either
    // way.
    m_server.terminate();
    if (!m_server.waitForFinished(10000))
        m_server.kill();
    m_server.waitForFinished();
}

std::vector<LoggedRequest> DemoSite::requests() const
{
    std::vector<LoggedRequest> requests;
    const QString log = QString::fromStdString(files::readFile(m_logDir.filePath("site.log")).value_or(""));
    for (const QString &line : log.split('\n')) {
        // Only request lines are kept: the serving line and anything without the prefix are
        // skipped.
        if (line.startsWith("[site] ") && !line.startsWith("[site] serving"))
            requests.push_back(parseLogLine(line));
    }
    return requests;
}

std::size_t DemoSite::count(const std::string &path) const
{
    std::size_t found = 0;
    for (const auto &request : requests())
        found += request.path == path;
    return found;
}

DemoPaper DemoSite::paperWithAnswer()
{
    const QDir site(generated());
    // Documents are tried in name order, so the first one whose answer sheet exists wins.
    for (const QString &document : QDir(site.filePath("doc")).entryList(QDir::Files, QDir::Name)) {
        const QStringList fields = document.section('.', 0, 0).split('_');
        // For "01_01_001_002_003_120_X.doc" the answer is "14_01_001_002_003_X.swf" and the movie
        // "01_01_001_002_003_120_X.swf"; a first field other than "01" gives the prefix "15_".
        const QString answer =
            (fields[0] == "01" ? "14_" : "15_") + fields.mid(1, 4).join('_') + "_" + fields.last() + ".swf";
        if (QFile::exists(site.filePath("swf/" + answer)))
            return {fields.last(), document.section('.', 0, 0) + ".swf", answer};
    }
    // Non-fatal, so the caller keeps running with an empty paper.
    ADD_FAILURE() << "the demo site has no paper with an answer sheet";
    return {};
}

} // namespace journey

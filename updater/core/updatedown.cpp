#include "updater/core/updatedown.h"

#include "common/files.h"
#include "common/gbk.h"
#include "common/http.h"
#include "common/signature.h"
#include "formats/siteaddresses.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <thread>

namespace updater {

namespace {

// Waits, waking early when the process stops its workers; false when it did.
bool waitUnlessStopped(std::chrono::milliseconds wait, const workers::StopFlag &stop)
{
    constexpr auto kStep = std::chrono::milliseconds(20);
    for (auto left = wait; left > std::chrono::milliseconds::zero() && !stop; left -= kStep)
        std::this_thread::sleep_for(std::min(left, kStep));
    return !stop;
}

std::optional<std::string> fetchPackageAddress(
    const UpdateSite &site, DownEvents &events, std::chrono::milliseconds retryWait, const workers::StopFlag &stop)
{
    http::Options options;
    options.cancel = &stop;
    const std::string address = site.updateBase + "update.txt";
    try {
        return http::get(address, options);
    } catch (const http::Error &) {
        if (!waitUnlessStopped(retryWait, stop))
            return std::nullopt;
    }
    try {
        return http::get(address, options);
    } catch (const http::Error &e) {
        events.failed(Failure::Address, e.what());
        return std::nullopt;
    }
}

} // namespace

void StartDownload(UpdateSite site, DownEvents events, std::chrono::milliseconds retryWait)
{
    workers::Start(
        [site = std::move(site), events = std::move(events), retryWait](const workers::StopFlag &stop) mutable {
            if (const auto address = fetchPackageAddress(site, events, retryWait, stop))
                TUpdateDown(*address, site.appDir, std::move(events), retryWait).DownFile(stop);
        });
}

TUpdateDown::TUpdateDown(
    std::string address, std::string appDir, DownEvents events, std::chrono::milliseconds retryWait)
    : m_address(std::move(address))
    , m_appDir(std::move(appDir))
    , m_events(std::move(events))
    , m_retryWait(retryWait)
{
}

void TUpdateDown::DownFile(const workers::StopFlag &stop)
{
    const std::string name = formats::LastUrlSegment(m_address);
    if (!files::isPlainName(name))
        return m_events.failed(Failure::BadName, name);
    const auto publicKey = files::readFile(gbk::toPath(m_appDir + kPublicKeyName));
    if (!publicKey)
        return m_events.failed(Failure::NoPublicKey, m_appDir + kPublicKeyName);

    // Until it verifies, the package lies under a name of its own, so that whatever it is named
    // it never replaces a file of the installation (update.pub, the programs) unverified.
    const QString path = gbk::toPath(m_appDir + name);
    const QString unverified = path + kUnverifiedSuffix;
    auto failure = attempt(unverified, stop);
    if (failure && !stop) {
        waitUnlessStopped(m_retryWait, stop);
        failure = attempt(unverified, stop);
    }
    if (stop) {
        QFile::remove(unverified);
        return; // the window has closed: the package is not run
    }
    if (failure)
        return m_events.failed(failure->failure, failure->detail);

    const auto package = files::readFile(unverified);
    if (!package || !signature::verify(*publicKey, *package, m_signature)) {
        QFile::remove(unverified);
        return m_events.failed(Failure::Verification, name);
    }
    if (std::rename(QFile::encodeName(unverified).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(unverified);
        return m_events.failed(Failure::Download, "cannot rename " + unverified.toStdString());
    }
    RunFile(path);
    m_events.finished->store(true);
}

std::optional<TUpdateDown::AttemptFailure> TUpdateDown::attempt(const QString &path, const workers::StopFlag &stop)
{
    http::Options options;
    options.cancel = &stop;
    options.sizeLimit = std::nullopt; // a package goes to the disk, whose free space is its limit
    options.progress = [this](std::int64_t received, std::int64_t total) { reportProgress(received, total); };
    try {
        http::getToFile(m_address, path, options);
    } catch (const http::Error &e) {
        return AttemptFailure {Failure::Download, e.what()};
    }
    http::Options signatureOptions;
    signatureOptions.cancel = &stop;
    try {
        m_signature = http::get(m_address + ".sig", signatureOptions);
    } catch (const http::Error &e) {
        QFile::remove(path); // an unsigned package is never kept
        return AttemptFailure {Failure::Signature, e.what()};
    }
    return std::nullopt;
}

// The window hears of the bytes at most every kWorkStep, and always of the last ones: each report
// makes the transfer wait for the window, which would slow a large package down many times.
void TUpdateDown::reportProgress(std::int64_t received, std::int64_t total)
{
    constexpr auto kWorkStep = std::chrono::milliseconds(50);
    if (total >= 0 && total != m_workCountMax) {
        m_workCountMax = total;
        m_events.workBegin(total);
    }
    const auto now = std::chrono::steady_clock::now();
    if (received != m_workCount && (received == total || now - m_workShown >= kWorkStep)) {
        m_workCount = received;
        m_workShown = now;
        m_events.work(received);
    }
}

// The package becomes executable only now that it is verified; it runs detached in the
// programs' folder with no arguments, and whether it could start is not awaited.
void TUpdateDown::RunFile(const QString &path) const
{
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
}

} // namespace updater

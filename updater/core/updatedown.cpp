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

// Waits, waking early when the job is cancelled; false when it was.
bool waitUnlessCancelled(std::chrono::milliseconds wait, const jobs::Control &control)
{
    constexpr auto kStep = std::chrono::milliseconds(20);
    for (auto left = wait; left > std::chrono::milliseconds::zero() && !control.cancelled(); left -= kStep)
        std::this_thread::sleep_for(std::min(left, kStep));
    return !control.cancelled();
}

std::string fetchPackageAddress(
    const UpdateSite &site, std::chrono::milliseconds retryWait, const jobs::Control &control)
{
    http::Options options;
    options.cancel = &control.cancelFlag();
    const std::string address = site.updateBase + "update.txt";
    try {
        return http::get(address, options);
    } catch (const http::Error &) {
        if (!waitUnlessCancelled(retryWait, control))
            throw jobs::Cancelled();
    }
    try {
        return http::get(address, options);
    } catch (const http::Error &e) {
        throw DownloadFailure(Failure::Address, e.what());
    }
}

} // namespace

void StartDownload(jobs::Runner &runner, QObject *receiver, UpdateSite site,
    std::function<void(const jobs::Progress &)> progress, std::function<void(jobs::Result<jobs::NoResult>)> done,
    std::chrono::milliseconds retryWait)
{
    runner.run(
        receiver,
        [site = std::move(site), retryWait](jobs::Control &control) {
            TUpdateDown(fetchPackageAddress(site, retryWait, control), site.appDir, retryWait).DownFile(control);
        },
        std::move(done), std::move(progress));
}

TUpdateDown::TUpdateDown(std::string address, std::string appDir, std::chrono::milliseconds retryWait)
    : m_address(std::move(address))
    , m_appDir(std::move(appDir))
    , m_retryWait(retryWait)
{
}

void TUpdateDown::DownFile(jobs::Control &control)
{
    const std::string name = formats::LastUrlSegment(m_address);
    if (!files::isPlainName(name))
        throw DownloadFailure(Failure::BadName, name);
    const auto publicKey = files::readFile(gbk::toPath(m_appDir + kPublicKeyName));
    if (!publicKey)
        throw DownloadFailure(Failure::NoPublicKey, m_appDir + kPublicKeyName);

    // Until it verifies, the package lies under a name of its own, so that whatever it is named
    // it never replaces a file of the installation (update.pub, the programs) unverified.
    const QString path = gbk::toPath(m_appDir + name);
    const QString unverified = path + kUnverifiedSuffix;
    auto failure = attempt(unverified, control);
    if (failure && !control.cancelled()) {
        waitUnlessCancelled(m_retryWait, control);
        failure = attempt(unverified, control);
    }
    if (control.cancelled()) {
        QFile::remove(unverified);
        throw jobs::Cancelled(); // the window has closed: the package is not run
    }
    if (failure)
        throw DownloadFailure(failure->failure, failure->detail);

    const auto package = files::readFile(unverified);
    if (!package || !signature::verify(*publicKey, *package, m_signature)) {
        QFile::remove(unverified);
        throw DownloadFailure(Failure::Verification, name);
    }
    if (std::rename(QFile::encodeName(unverified).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(unverified);
        throw DownloadFailure(Failure::Download, "cannot rename " + unverified.toStdString());
    }
    RunFile(path);
}

// The window hears of the bytes at most ten times a second, and always of the last ones
// (jobs::Control::progress).
std::optional<TUpdateDown::AttemptFailure> TUpdateDown::attempt(const QString &path, jobs::Control &control)
{
    http::Options options;
    options.cancel = &control.cancelFlag();
    options.sizeLimit = std::nullopt; // a package goes to the disk, whose free space is its limit
    options.progress = [&control](std::int64_t received, std::int64_t total) {
        control.progress({received, total, {}});
    };
    try {
        http::getToFile(m_address, path, options);
    } catch (const http::Error &e) {
        return AttemptFailure {Failure::Download, e.what()};
    }
    http::Options signatureOptions;
    signatureOptions.cancel = &control.cancelFlag();
    try {
        m_signature = http::get(m_address + ".sig", signatureOptions);
    } catch (const http::Error &e) {
        QFile::remove(path); // an unsigned package is never kept
        return AttemptFailure {Failure::Signature, e.what()};
    }
    return std::nullopt;
}

// The package becomes executable only now that it is verified; it runs detached in the
// programs' folder with no arguments, and whether it could start is not awaited.
void TUpdateDown::RunFile(const QString &path) const
{
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
}

} // namespace updater

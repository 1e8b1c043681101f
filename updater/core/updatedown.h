// The package download: StartDownload asks the site which package to fetch, and TUpdateDown
// fetches it with its detached signature, verifies it against the public key installed beside
// the programs and only then starts it. Both run as one job of a runner; the window hears of the
// progress and of the end, a started package or a DownloadFailure, on its own thread.
#pragma once

#include "common/jobs.h"
#include "updater/core/updatesite.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace updater {

// Why no package was started.
enum class Failure {
    Address, // update.txt could not be fetched, twice
    BadName, // the package name is no plain file name
    NoPublicKey, // update.pub beside the programs is missing or unreadable
    Download, // the package could not be fetched or saved, twice
    Signature, // the package's signature could not be fetched, twice
    Verification, // the signature does not match the package and the key
};

// The download's job ends with this when no package was started.
class DownloadFailure : public std::runtime_error {
public:
    DownloadFailure(Failure failure, std::string detail)
        : std::runtime_error(detail)
        , failure(failure)
        , detail(std::move(detail))
    {
    }
    Failure failure;
    std::string detail;
};

inline constexpr std::chrono::milliseconds kRetryWait {3000};
inline constexpr const char *kPublicKeyName = "update.pub";
// Appended to the package's name while it is not verified.
inline constexpr const char *kUnverifiedSuffix = ".unverified";

// Fetches update.txt (once more after retryWait when it fails) and runs a TUpdateDown for the
// address it holds, byte for byte, as a job of runner. Returns at once. progress (bytes received
// of the package's announced length) and done (the package started, or the DownloadFailure that
// says why not) run on receiver's thread. A cancelled download runs no package and reports
// nothing.
void StartDownload(jobs::Runner &runner, QObject *receiver, UpdateSite site,
    std::function<void(const jobs::Progress &)> progress, std::function<void(jobs::Result<jobs::NoResult>)> done,
    std::chrono::milliseconds retryWait = kRetryWait);

class TUpdateDown {
public:
    TUpdateDown(std::string address, std::string appDir, std::chrono::milliseconds retryWait);

    // The worker's whole run for one package address; throws DownloadFailure, or jobs::Cancelled
    // when control is cancelled.
    void DownFile(jobs::Control &control);

private:
    struct AttemptFailure {
        Failure failure;
        std::string detail;
    };

    std::optional<AttemptFailure> attempt(const QString &path, jobs::Control &control);
    void RunFile(const QString &path) const;

    std::string m_address;
    std::string m_appDir;
    std::chrono::milliseconds m_retryWait;
    std::string m_signature;
};

} // namespace updater

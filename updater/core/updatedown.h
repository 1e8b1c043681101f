// The package download: StartDownload asks the site which package to fetch, and TUpdateDown
// fetches it with its detached signature, verifies it against the public key installed beside
// the programs and only then starts it. Both run on a worker thread; the window learns of
// progress and failures through callbacks made on that thread, and of the end through a flag.
#pragma once

#include "common/workers.h"
#include "updater/core/updatesite.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

struct DownEvents {
    std::function<void(std::int64_t total)> workBegin; // the package's announced length
    std::function<void(std::int64_t received)> work; // bytes received so far, at most every 50 ms
    std::function<void(Failure failure, const std::string &detail)> failed;
    std::shared_ptr<std::atomic_bool> finished = std::make_shared<std::atomic_bool>(false); // package started
};

inline constexpr std::chrono::milliseconds kRetryWait {3000};
inline constexpr const char *kPublicKeyName = "update.pub";
// Appended to the package's name while it is not verified.
inline constexpr const char *kUnverifiedSuffix = ".unverified";

// Fetches update.txt (once more after retryWait when it fails) and starts a TUpdateDown for the
// address it holds, byte for byte. Returns at once.
void StartDownload(UpdateSite site, DownEvents events, std::chrono::milliseconds retryWait = kRetryWait);

class TUpdateDown {
public:
    TUpdateDown(std::string address, std::string appDir, DownEvents events, std::chrono::milliseconds retryWait);

    // The worker's whole run for one package address.
    void DownFile(const workers::StopFlag &stop);

private:
    struct AttemptFailure {
        Failure failure;
        std::string detail;
    };

    std::optional<AttemptFailure> attempt(const QString &path, const workers::StopFlag &stop);
    void reportProgress(std::int64_t received, std::int64_t total);
    void RunFile(const QString &path) const;

    std::string m_address;
    std::string m_appDir;
    DownEvents m_events;
    std::chrono::milliseconds m_retryWait;
    std::string m_signature;
    std::int64_t m_workCount = -1;
    std::int64_t m_workCountMax = -1;
    std::chrono::steady_clock::time_point m_workShown;
};

} // namespace updater

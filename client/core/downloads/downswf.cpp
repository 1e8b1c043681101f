#include "client/core/downloads/downswf.h"

#include "common/files.h"
#include "common/gbk.h"
#include "common/http.h"
#include "common/workers.h"

#include <QPointer>

#include <chrono>
#include <exception>
#include <memory>

namespace downloads {

namespace {

// The bar moves at most this often: each report costs the worker a wait on the GUI thread.
constexpr auto kProgressStep = std::chrono::milliseconds(50);

// Runs step on the GUI thread, but only while receiver lives.
void report(const QPointer<QObject> &receiver, const std::function<void()> &step)
{
    workers::handOff([&] {
        if (receiver)
            step();
    });
}

void run(const SwfFetch &fetch, const QPointer<QObject> &receiver, const workers::StopFlag &stop)
{
    http::Options options;
    options.cancel = &stop;
    options.sizeLimit = std::nullopt; // a movie goes to the disk, whose free space is its limit
    bool ok = true;
    try {
        if (fetch.headFirst) {
            const std::int64_t length = http::head(fetch.address, options);
            if (fetch.headDone)
                report(receiver, [&] { fetch.headDone(length); });
        }
        // The last step always shows, so a full bar closes the strip.
        auto lastShown = std::chrono::steady_clock::time_point();
        options.progress = [&](std::int64_t received, std::int64_t total) {
            const auto now = std::chrono::steady_clock::now();
            if (!fetch.progress || received == 0 || (received != total && now - lastShown < kProgressStep))
                return;
            lastShown = now;
            report(receiver, [&] { fetch.progress(received, total); });
        };
        http::getToFile(fetch.address, fetch.folder + gbk::toPath(fetch.name), options, fetch.accept);
    } catch (const std::exception &) {
        ok = false; // the owner's failure path is the whole report: no file, no message
    }
    if (fetch.finished)
        report(receiver, [&] { fetch.finished(ok); });
}

} // namespace

bool TDownSwf::Start(SwfFetch fetch, QObject *receiver)
{
    if (!files::isPlainName(fetch.name))
        return false;
    auto shared = std::make_shared<SwfFetch>(std::move(fetch));
    QPointer<QObject> guard(receiver);
    workers::Start([shared, guard](const workers::StopFlag &stop) { run(*shared, guard, stop); });
    return true;
}

} // namespace downloads

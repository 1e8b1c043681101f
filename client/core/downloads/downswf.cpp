#include "client/core/downloads/downswf.h"

#include "common/files.h"
#include "common/gbk.h"
#include "common/http.h"

namespace downloads {

namespace {

http::Options transferOptions(const jobs::Control &control)
{
    http::Options options;
    options.cancel = &control.cancelFlag();
    options.sizeLimit = std::nullopt; // a movie goes to the disk, whose free space is its limit
    return options;
}

// The owner's failure path is the whole report: no file, no message.
void finish(const SwfFetch &fetch, bool ok)
{
    if (fetch.finished)
        fetch.finished(ok);
}

} // namespace

bool TDownSwf::Start(jobs::Runner &runner, SwfFetch fetch, QObject *receiver)
{
    if (!files::isPlainName(fetch.name))
        return false;
    auto shared = std::make_shared<const SwfFetch>(std::move(fetch));
    if (shared->headFirst)
        askLength(runner, std::move(shared), receiver);
    else
        fetchBody(runner, std::move(shared), receiver);
    return true;
}

// The body is asked for once the length is told, so the reports keep the transfer's order.
void TDownSwf::askLength(jobs::Runner &runner, Shared fetch, QObject *receiver)
{
    runner.run(
        receiver, [fetch](jobs::Control &control) { return http::head(fetch->address, transferOptions(control)); },
        [&runner, fetch, receiver](jobs::Result<std::int64_t> length) {
            if (!length.ok())
                return finish(*fetch, false);
            if (fetch->headDone)
                fetch->headDone(length.value());
            fetchBody(runner, fetch, receiver);
        });
}

void TDownSwf::fetchBody(jobs::Runner &runner, Shared fetch, QObject *receiver)
{
    std::function<void(const jobs::Progress &)> progress;
    if (fetch->progress)
        progress = [fetch](const jobs::Progress &step) { fetch->progress(step.done, step.total); };
    runner.run(
        receiver,
        [fetch](jobs::Control &control) {
            http::Options options = transferOptions(control);
            options.progress = [&control](std::int64_t received, std::int64_t total) {
                if (received > 0)
                    control.progress({received, total, {}});
            };
            http::getToFile(fetch->address, fetch->folder + gbk::toPath(fetch->name), options, fetch->accept);
        },
        [fetch](jobs::Result<jobs::NoResult> fetched) { finish(*fetch, fetched.ok()); }, std::move(progress));
}

} // namespace downloads

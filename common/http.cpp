#include "common/http.h"

#include "common/easyhandle.h"
#include "common/files.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

#include <fcntl.h>
#include <stdio.h>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace http {

namespace {

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Error("Cannot initialise libcurl");
    });
}

using Sink = std::function<bool(const char *data, size_t size)>;
// Called once before the first byte of the body is stored, with its announced length (-1 when
// unknown); returns why the body is not to be stored, or nothing.
using Start = std::function<std::optional<std::string>(std::int64_t announced)>;

struct Transfer {
    CURL *handle;
    const Options &options;
    Sink sink;
    Start start;
    std::int64_t received = 0;
    std::string refusal; // why start refused the body
    bool sinkFailed = false;
    bool badStatus = false;
    bool tooLarge = false;
};

long statusOf(CURL *handle)
{
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

bool isSuccess(long status)
{
    return status >= 200 && status <= 299;
}

std::int64_t announcedLength(CURL *handle)
{
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return std::int64_t(length);
}

// The body of an answer that is no success is never stored: the transfer stops at its first byte.
size_t onBody(char *data, size_t, size_t size, void *user)
{
    auto &transfer = *static_cast<Transfer *>(user);
    if (!isSuccess(statusOf(transfer.handle))) {
        transfer.badStatus = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (transfer.received == 0 && transfer.start) {
        if (auto refusal = transfer.start(announcedLength(transfer.handle))) {
            transfer.refusal = std::move(*refusal);
            transfer.sinkFailed = true;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    transfer.received += std::int64_t(size);
    if (transfer.options.sizeLimit && transfer.received > *transfer.options.sizeLimit) {
        transfer.tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (!transfer.sink(data, size)) {
        transfer.sinkFailed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size;
}

int onProgress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    const auto &options = static_cast<Transfer *>(user)->options;
    if (options.cancel && options.cancel->load())
        return 1;
    if (options.progress)
        options.progress(std::int64_t(received), total > 0 ? std::int64_t(total) : -1);
    return 0;
}

long wholeSeconds(std::chrono::milliseconds duration)
{
    return long(std::max<std::chrono::milliseconds::rep>(1, (duration.count() + 999) / 1000));
}

// Runs one GET whose body goes to sink, or one HEAD; throws Error for anything but a complete
// success. Returns the announced length of the body, -1 when none was announced.
std::int64_t perform(const char *method, const std::string &url, const Options &options, Sink sink, Start start = {})
{
    char message[CURL_ERROR_SIZE] = {};
    const EasyHandle handle = NewEasyHandle(url, options, message);
    Transfer transfer {handle.get(), options, std::move(sink), std::move(start)};
    CURL *h = handle.get();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    if (options.sizeLimit)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(*options.sizeLimit));
    const std::string verb = method;
    if (verb == "HEAD")
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);

    const CURLcode code = curl_easy_perform(h);
    const long status = statusOf(h);
    if (transfer.badStatus || (code == CURLE_OK && !isSuccess(status)))
        throw Error(verb + " " + url + " answered status " + std::to_string(status));
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw Error(
            verb + " " + url + " failed: the body is larger than " + std::to_string(*options.sizeLimit) + " bytes");
    if (transfer.sinkFailed)
        throw Error(verb + " " + url + ": the body could not be stored"
            + (transfer.refusal.empty() ? "" : ": " + transfer.refusal));
    if (code == CURLE_ABORTED_BY_CALLBACK)
        throw Error(verb + " " + url + " was cancelled");
    if (code != CURLE_OK)
        throw Error(verb + " " + url + " failed: " + (message[0] ? message : curl_easy_strerror(code)));
    return announcedLength(h);
}

} // namespace

EasyHandle NewEasyHandle(const std::string &url, const Limits &limits, char *errorText)
{
    initialiseOnce();
    EasyHandle handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle)
        throw Error("Cannot create an HTTP transfer for " + url);
    CURL *h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(limits.lowSpeedLimit));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, wholeSeconds(limits.lowSpeedTime));
    return handle;
}

std::string get(const std::string &url, const Options &options)
{
    std::string body;
    perform("GET", url, options, [&body](const char *data, size_t size) {
        body.append(data, size);
        return true;
    });
    return body;
}

std::int64_t head(const std::string &url, const Options &options)
{
    return perform("HEAD", url, options, [](const char *, size_t) { return true; });
}

namespace {

// Puts the finished temporary file in place of path. Swapping the two and then removing the old
// content spares the disk flush that some file systems (ext4) start on every rename replacing a
// file; readers see the old or the new file at every moment. False when neither way works.
bool replaceWith(QTemporaryFile &finished, const QString &path)
{
    const QByteArray from = QFile::encodeName(finished.fileName());
    const QByteArray to = QFile::encodeName(path);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return true; // the temporary name now holds the old content, which finished removes
    if (std::rename(from.constData(), to.constData()) != 0)
        return false;
    finished.setAutoRemove(false);
    return true;
}

} // namespace

void getToFile(const std::string &url, const QString &path, const Options &options, const Acceptance &accept)
{
    // Not flushed to the disk before it is put in place: what is fetched can be fetched again,
    // and a flush per file would make refreshing thousands of list pages many times slower.
    QTemporaryFile file(path + ".XXXXXX");
    const auto cannotWrite = [&] {
        return Error("GET " + url + ": cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    };
    if (!file.open())
        throw cannotWrite();
    const auto write = [&file](
                           const char *data, size_t size) { return file.write(data, qint64(size)) == qint64(size); };
    const auto roomFor = [&path](std::int64_t announced) {
        return announced > 0 ? files::spaceShortage(path, announced) : std::nullopt;
    };
    perform("GET", url, options, write, roomFor);
    file.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!file.flush())
        throw cannotWrite();
    if (accept && !accept(file.fileName()))
        throw Error("GET " + url + ": the body was refused as " + path.toStdString());
    if (!replaceWith(file, path))
        throw cannotWrite();
}

std::string percentEncode(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace http

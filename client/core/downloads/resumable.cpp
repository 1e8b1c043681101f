/*
 * Fetches one document over HTTP into a partial file beside its save path and renames it into
 * place. It continues an earlier partial file when its description file records a length and
 * validators. fetchResumable first takes a process-wide Claim on the absolute save path. A second
 * fetch of that path therefore waits, and it returns ByAnotherCall when the first put the document
 * in place. Then it runs Attempts, each one libcurl GET whose callbacks fill Headers and write the
 * part. Each Outcome chooses between returning, retrying without a range, retrying from the part's
 * new end, or throwing TransferError.
 */
#include "client/core/downloads/resumable.h"

#include "common/easyhandle.h"
#include "common/files.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace downloads {

namespace {

// What a partial file was fetched from: the whole length and the server's validators.
struct PartInfo {
    std::int64_t length = -1;
    std::string etag;
    std::string lastModified;

    // Continuing needs a known length and at least one validator to send as If-Range; without
    // either the part is fetched again from its start.
    bool continuable() const { return length > 0 && (!etag.empty() || !lastModified.empty()); }
};

std::optional<PartInfo> readPartInfo(const QString &savePath)
{
    const std::optional<std::string> text = files::readFile(partInfoPath(savePath));
    if (!text)
        return std::nullopt;
    PartInfo info;
    size_t at = 0;
    while (at < text->size()) {
        // A last line without "\n" runs to the text's end: find gives npos, which min brings down
        // to the size.
        const size_t end = std::min(text->find('\n', at), text->size());
        const std::string line = text->substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        // Unknown keys and lines without "=" are skipped; a length that is no number reads as 0,
        // which continuable rejects.
        const std::string key = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (key == "length")
            info.length = std::atoll(value.c_str());
        else if (key == "etag")
            info.etag = value;
        else if (key == "lastModified")
            info.lastModified = value;
    }
    return info;
}

// Written beside and renamed into place, but not flushed to the disk first: a description lost
// in a crash only means the document is fetched again from its start.
void writePartInfo(const QString &savePath, const PartInfo &info)
{
    const std::string text =
        "length=" + std::to_string(info.length) + "\netag=" + info.etag + "\nlastModified=" + info.lastModified + "\n";
    const QString temporary = partInfoPath(savePath) + ".new";
    QFile file(temporary);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.flush();
    file.close();
    // On a failed write or rename the temporary file is removed and FileError is thrown, which
    // begin turns into a failed attempt.
    if (!written
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(partInfoPath(savePath)).constData())
            != 0) {
        QFile::remove(temporary);
        throw files::FileError::cannotWrite(partInfoPath(savePath));
    }
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return std::string(text);
}

// Headers of the last answer (a "100 Continue" before it is forgotten).
struct Headers {
    std::int64_t contentLength = -1;
    std::int64_t rangeStart = -1;
    std::int64_t rangeTotal = -1;
    std::string etag;
    std::string lastModified;

    void take(std::string_view line)
    {
        // A status line resets every field, so headers of an interim answer such as 100 Continue
        // do not mix with the final answer's.
        if (startsWithNoCase(line, "HTTP/")) {
            *this = {};
        } else if (startsWithNoCase(line, "Content-Length:")) {
            // 15 is the length of "Content-Length:", matched without case, so the value starts
            // right after it.
            contentLength = std::atoll(trimmed(line.substr(15)).c_str());
        } else if (startsWithNoCase(line, "ETag:")) {
            etag = trimmed(line.substr(5));
        } else if (startsWithNoCase(line, "Last-Modified:")) {
            lastModified = trimmed(line.substr(14));
        } else if (startsWithNoCase(line, "Content-Range:")) {
            long long start = -1, last = -1, total = -1;
            // "bytes 1000-4999/5000" sets rangeStart 1000 and rangeTotal 5000. A "*" total fails
            // the match and leaves both at -1, which continues rejects.
            if (std::sscanf(trimmed(line.substr(14)).c_str(), "bytes %lld-%lld/%lld", &start, &last, &total) == 3) {
                rangeStart = start;
                rangeTotal = total;
            }
        }
    }
};

constexpr long kReadSize = 256 * 1024;

// How one request ended, when it did not put the file in place.
enum class Outcome { Done, StartOver, Continue, Failed };

// One GET: from the start, or from the end of the partial file when `from` is set.
class Attempt {
public:
    Attempt(const std::string &url, const QString &savePath, const FetchOptions &options, std::optional<PartInfo> from)
        : m_url(url)
        , m_savePath(savePath)
        , m_options(options)
        , m_from(std::move(from))
        , m_part(partPath(savePath))
    {
    }

    Outcome run()
    {
        // libcurl writes its own error text here; finish prefers it to curl_easy_strerror.
        char message[CURL_ERROR_SIZE] = {};
        http::EasyHandle handle(nullptr, &curl_easy_cleanup);
        try {
            handle = http::newEasyHandle(m_url, m_options, message);
        } catch (const http::Error &error) {
            fail(error.what());
            return Outcome::Failed;
        }
        m_handle = handle.get();
        configure();
        curl_slist *extra = nullptr;
        // The range starts at the part's current size. Through If-Range the server sends the whole
        // document (200) instead when the validator no longer matches; the ETag is preferred.
        if (m_from) {
            const std::string validator = m_from->etag.empty() ? m_from->lastModified : m_from->etag;
            extra = curl_slist_append(extra, ("If-Range: " + validator).c_str());
            curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, extra);
            curl_easy_setopt(m_handle, CURLOPT_RANGE, (std::to_string(partSize(m_savePath)) + "-").c_str());
        }
        const CURLcode code = curl_easy_perform(m_handle);
        // Freed only after perform, because the handle points at the list until then.
        curl_slist_free_all(extra);
        m_part.close();
        return finish(code, message);
    }

    const std::string &failure() const { return m_failure; }

private:
    // The shared set-up aside: reads, the answer's head, its body and the cancel checks.
    void configure()
    {
        // Larger reads mean fewer calls per document; the command-line client reads as much.
        curl_easy_setopt(m_handle, CURLOPT_BUFFERSIZE, kReadSize);
        curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &Attempt::onHeader);
        curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &Attempt::onBody);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, &Attempt::onTick);
        curl_easy_setopt(m_handle, CURLOPT_XFERINFODATA, this);
    }

    static size_t onHeader(char *data, size_t, size_t size, void *user)
    {
        static_cast<Attempt *>(user)->m_headers.take(std::string_view(data, size));
        return size;
    }

    static size_t onBody(char *data, size_t, size_t size, void *user)
    {
        auto &self = *static_cast<Attempt *>(user);
        // CURL_WRITEFUNC_ERROR aborts the transfer; finish then learns why from m_mismatch or
        // m_failure.
        return self.take(data, size) ? size : CURL_WRITEFUNC_ERROR;
    }

    static int onTick(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto &self = *static_cast<Attempt *>(user);
        // A non-zero return aborts the transfer, so a cancel takes effect even while no body
        // arrives.
        return self.cancelled() ? 1 : 0;
    }

    bool cancelled() const { return m_options.cancelled && m_options.cancelled(); }

    long status() const
    {
        long code = 0;
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    bool take(const char *data, size_t size)
    {
        // The part is opened at the first body piece, once the status and headers are known.
        if (!m_started && !begin())
            return false;
        if (m_part.write(data, qint64(size)) != qint64(size)) {
            fail("cannot write " + partPath(m_savePath).toStdString() + ": " + m_part.errorString().toStdString());
            return false;
        }
        m_received += std::int64_t(size);
        if (m_options.progress)
            m_options.progress(m_received, m_total);
        // A paused worker blocks here inside the write callback. The connection may drop
        // meanwhile, and m_waited lets finish treat that as Continue.
        if (m_options.waitWhilePaused && m_options.waitWhilePaused())
            m_waited = true;
        return !cancelled();
    }

    // The answer's head has arrived: open the partial file as the answer allows.
    bool begin()
    {
        m_started = true;
        const long code = status();
        bool append = false;
        // A 416 to a ranged request, or a 206 that is not this part's continuation, sets
        // m_mismatch so fetchResumable retries without a range. A 206 when no range was asked ends
        // the same way.
        if (code == 206 || (code == 416 && m_from)) {
            // A range the server cannot serve (the document shrank) or another document: start over.
            if (!continues() || code == 416) {
                m_mismatch = true;
                return false;
            }
            append = true;
            // Counting resumes from the range start, so a 1000-byte part of 5000 shows 1000 of
            // 5000 at once.
            m_received = m_headers.rangeStart;
            m_total = m_headers.rangeTotal;
        } else if (code >= 200 && code <= 299) {
            // A 200 to a ranged request means If-Range failed: the part is truncated and this
            // attempt starts over.
            m_total = m_headers.contentLength;
        } else {
            return fail("answered status " + std::to_string(code));
        }
        const QIODevice::OpenMode mode = append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
        // Unbuffered, so each write reaches the file at once and a later partSize counts it.
        if (!m_part.open(mode | QIODevice::Unbuffered))
            return fail(
                "cannot write " + partPath(m_savePath).toStdString() + ": " + m_part.errorString().toStdString());
        // Only the bytes still to come are checked: total minus the range start for a continued
        // part.
        if (!enoughSpace())
            return false;
        try {
            // The description is written before any byte of this answer, recording this answer's
            // length and validators.
            writePartInfo(m_savePath, {m_total, m_headers.etag, m_headers.lastModified});
        } catch (const files::FileError &error) {
            return fail(error.what());
        }
        return true;
    }

    // A 206 answer continues the partial file only when it is the same file from its end.
    bool continues() const
    {
        return m_from && m_headers.rangeStart == partSize(m_savePath) && m_headers.rangeTotal == m_from->length
            && (m_from->etag.empty() || m_headers.etag == m_from->etag)
            && (m_from->lastModified.empty() || m_headers.lastModified == m_from->lastModified);
    }

    bool enoughSpace()
    {
        if (m_total < 0)
            return true;
        const std::optional<std::string> shortage = files::spaceShortage(m_savePath, m_total - m_received);
        return !shortage || fail(*shortage);
    }

    bool fail(std::string why)
    {
        // Only the first reason is kept, so a later libcurl error or cancel does not replace the
        // cause.
        if (m_failure.empty())
            m_failure = std::move(why);
        return false;
    }

    Outcome finish(CURLcode code, const char *message)
    {
        // A mismatch outranks the abort it caused, and a recorded failure outranks the libcurl
        // code of its own abort.
        if (m_mismatch)
            return Outcome::StartOver;
        if (!m_failure.empty())
            return Outcome::Failed;
        if (cancelled()) {
            fail("cancelled");
            return Outcome::Failed;
        }
        if (code != CURLE_OK) {
            fail(message[0] ? message : curl_easy_strerror(code));
            // A transport error after a pause, once the body had begun, is a Continue: the loop
            // rereads the part's size and asks again from there.
            return m_waited && m_started ? Outcome::Continue : Outcome::Failed;
        }
        // An answer with no body never reached take, so begin runs here. An empty 200 becomes an
        // empty document.
        if (!m_started && !begin())
            return m_mismatch ? Outcome::StartOver : Outcome::Failed;
        m_part.close();
        // With a total of 5000, a body that stopped at 4200 bytes fails and keeps its part for a
        // later continuation.
        if (m_total >= 0 && m_received != m_total) {
            fail("the body ended after " + std::to_string(m_received) + " of " + std::to_string(m_total) + " bytes");
            return Outcome::Failed;
        }
        return putInPlace() ? Outcome::Done : Outcome::Failed;
    }

    bool putInPlace()
    {
        const QByteArray from = QFile::encodeName(partPath(m_savePath));
        const QByteArray to = QFile::encodeName(m_savePath);
        if (std::rename(from.constData(), to.constData()) != 0)
            return fail("cannot put the document in place as " + m_savePath.toStdString());
        // The description goes only after the rename; a description left without a part is ignored
        // by continuation, whose partSize is 0.
        QFile::remove(partInfoPath(m_savePath));
        return true;
    }

    std::string m_url;
    QString m_savePath;
    // Held by reference: the options must outlive the attempt, as they do inside fetchResumable.
    const FetchOptions &m_options;
    std::optional<PartInfo> m_from;
    QFile m_part;
    CURL *m_handle = nullptr;
    Headers m_headers;
    bool m_started = false;
    bool m_mismatch = false;
    bool m_waited = false;
    std::int64_t m_received = 0;
    std::int64_t m_total = -1;
    std::string m_failure;
};

// The save paths being fetched by this process, each with whether its fetch put the document
// in place once it ended.
struct Claims {
    std::mutex mutex;
    std::condition_variable released;
    // Keyed by absolute path. The holder sets the shared bool once the document is in place, and
    // waiters read it after release.
    std::map<QString, std::shared_ptr<bool>> held;
};

Claims &claims()
{
    static Claims all;
    return all;
}

// Who holds the save path now, if anybody; the caller holds the lock.
std::shared_ptr<bool> holderOf(const QString &key)
{
    const auto held = claims().held.find(key);
    return held == claims().held.end() ? nullptr : held->second;
}

// Waits, holding lock in between, until holder no longer holds the save path.
void waitForRelease(std::unique_lock<std::mutex> &lock, const QString &key, const std::shared_ptr<bool> &holder,
    const FetchOptions &options)
{
    constexpr auto kCancelPoll = std::chrono::milliseconds(50);
    // Wakes every 50 ms to check cancellation, since only a release notifies.
    while (holderOf(key) == holder) {
        if (options.cancelled && options.cancelled())
            throw TransferError("cancelled while another fetch of " + key.toStdString() + " ran");
        claims().released.wait_for(lock, kCancelPoll);
    }
}

// Holds a save path for one fetch; another fetch of it waits until it is released.
class Claim {
public:
    Claim(const QString &savePath, const FetchOptions &options)
        : m_key(QFileInfo(savePath).absoluteFilePath())
    {
        std::unique_lock lock(claims().mutex);
        // After a release whose holder did not put the document in place, the loop looks again:
        // another waiter may have claimed the path first.
        while (const std::shared_ptr<bool> holder = holderOf(m_key)) {
            waitForRelease(lock, m_key, holder, options);
            // Read under the lock that putInPlace also takes.
            if (*holder) {
                m_fetchedByAnother = true;
                return;
            }
        }
        m_inPlace = std::make_shared<bool>(false);
        claims().held.emplace(m_key, m_inPlace);
    }
    ~Claim()
    {
        // A claim that found the document fetched by another holds no entry to erase.
        if (!m_inPlace)
            return;
        Claims &all = claims();
        std::lock_guard lock(all.mutex);
        all.held.erase(m_key);
        all.released.notify_all();
    }
    Claim(const Claim &) = delete;
    Claim &operator=(const Claim &) = delete;

    bool fetchedByAnother() const { return m_fetchedByAnother; }
    void putInPlace()
    {
        std::lock_guard lock(claims().mutex);
        *m_inPlace = true;
    }

private:
    QString m_key;
    std::shared_ptr<bool> m_inPlace;
    bool m_fetchedByAnother = false;
};

// The partial file to continue, when there is one worth continuing.
std::optional<PartInfo> continuation(const QString &savePath)
{
    const std::optional<PartInfo> info = readPartInfo(savePath);
    const std::int64_t have = partSize(savePath);
    // A part as long as the recorded length is not continued: with length 5000, a 5000-byte part
    // gets a fresh GET rather than an unservable range.
    if (info && info->continuable() && have > 0 && have < info->length)
        return info;
    return std::nullopt;
}

} // namespace

QString partPath(const QString &savePath)
{
    return savePath + ".part";
}

QString partInfoPath(const QString &savePath)
{
    return savePath + ".part.info";
}

void removePartFiles(const QString &savePath)
{
    QFile::remove(partPath(savePath));
    QFile::remove(partInfoPath(savePath));
}

std::int64_t partSize(const QString &savePath)
{
    const QFileInfo part(partPath(savePath));
    return part.exists() ? part.size() : 0;
}

Fetched fetchResumable(const std::string &url, const QString &savePath, const FetchOptions &options)
{
    Claim claim(savePath, options);
    if (claim.fetchedByAnother())
        return Fetched::ByAnotherCall;
    // The loop ends only by returning or throwing; from is reset or reread between attempts.
    std::optional<PartInfo> from = continuation(savePath);
    for (;;) {
        Attempt attempt(url, savePath, options, from);
        switch (attempt.run()) {
        case Outcome::Done:
            claim.putInPlace();
            return Fetched::ByThisCall;
        case Outcome::StartOver:
            // A mismatch on a request without a range means the server answered 206 unasked.
            if (!from)
                throw TransferError("GET " + url + " answered a part nobody asked for");
            from.reset();
            break;
        case Outcome::Continue:
            // Reread from disk, since the interrupted attempt appended to the part.
            from = continuation(savePath);
            break;
        case Outcome::Failed:
            // An empty partial file holds nothing to continue (a full disk leaves one).
            if (partSize(savePath) == 0)
                removePartFiles(savePath);
            throw TransferError("GET " + url + ": " + attempt.failure());
        }
    }
}

} // namespace downloads

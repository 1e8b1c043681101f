// The attempts at mock exams, kept in their own SQLite file beside the notebook's (data/exam.db).
// Every answer typed, every flag and the time used are stored at once, each in one small
// transaction, so that a client that is killed or loses power in the middle of an exam offers the
// attempt again, with its answers and the time left, when it starts next (openAttempt()).
//
// A file that cannot be read or fails its check is moved aside (files::setAside, beside itself)
// and named in the open report, never written over; a file written by a later version of the
// client is refused (failure::Kind::NewerVersion) and left as it is.
//
// One thread at a time uses a store; SQLite serializes two stores, or two processes, on one file.
#pragma once

#include "client/core/exam/marking.h"
#include "client/core/installation.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sql {
class Connection;
class Statement;
} // namespace sql

namespace exam {

// The name of the file, in the folder of the notebook's (Installation::notebookFile()).
inline constexpr char kAttemptsFileName[] = "exam.db";

// data/exam.db of an installation.
QString attemptsFile(const core::Installation &installation);

struct AnswerState {
    QString text; // as the person wrote it
    bool flagged = false; // marked to look at again before handing in
    std::optional<Result> result; // once handed in
    double points = 0; // earned, once handed in
};

struct Attempt {
    std::int64_t id = 0;
    QString paper, subject;
    QString source; // where the paper's movie lies, to open it again
    QDateTime startedAt; // UTC
    std::int64_t timeLimitMs = 0;
    std::int64_t timeUsedMs = 0; // counted only while the attempt is open in the client
    bool handedIn = false;
    std::optional<QDateTime> handedInAt;
    double score = 0, possible = 0; // once handed in
    std::map<int, AnswerState> answers; // by question number

    std::int64_t timeLeftMs() const { return std::max<std::int64_t>(0, timeLimitMs - timeUsedMs); }
};

// How the opening went: when the file was damaged, where it lies now and why.
struct AttemptsOpenReport {
    QString setAside; // empty when the file was whole or new
    QString problem; // technical detail, in English
};

class AttemptStore {
public:
    // Opens the file, making it when it is not there. Throws failure::Error: NewerVersion for a
    // file of a later client, WriteFailed when a damaged file cannot be moved aside;
    // sql::DatabaseError when the database cannot be used.
    explicit AttemptStore(QString file);
    ~AttemptStore();
    AttemptStore(const AttemptStore &) = delete;
    AttemptStore &operator=(const AttemptStore &) = delete;

    const AttemptsOpenReport &openReport() const { return m_report; }
    const QString &file() const { return m_file; }

    // Starts an attempt; gives its id. Throws failure::Error (Other) while another is open: one
    // attempt at a time, handed in or discarded before the next.
    std::int64_t start(const QString &paper, const QString &subject, std::int64_t timeLimitMs, const QDateTime &at,
        const QString &source = {});
    // The attempt not handed in, with its answers; none when every attempt was handed in.
    std::optional<Attempt> openAttempt() const;

    // Changes of an open attempt; each throws failure::Error (Other) for one handed in or not there.
    void setAnswer(std::int64_t attempt, int number, const QString &text);
    void setFlagged(std::int64_t attempt, int number, bool flagged);
    void setTimeUsed(std::int64_t attempt, std::int64_t timeUsedMs);
    // Stores the marking with the answers and closes the attempt.
    void handIn(std::int64_t attempt, const Marking &marking, const QDateTime &at);
    // A new marking of an attempt handed in: the person's marks of its open questions.
    void remark(std::int64_t attempt, const Marking &marking);
    // Forgets an open attempt and its answers.
    void discard(std::int64_t attempt);

    std::optional<Attempt> attempt(std::int64_t id) const;
    // Every attempt, of one paper or (empty) of all, the first started first, with their answers.
    std::vector<Attempt> history(const QString &paper = {}) const;

private:
    void open();
    void create();
    void requireOpen(std::int64_t attempt) const;
    void writeMarking(std::int64_t attempt, const Marking &marking);
    std::vector<Attempt> read(const char *where, const std::function<void(sql::Statement &)> &bind) const;

    QString m_file;
    std::unique_ptr<sql::Connection> m_db;
    AttemptsOpenReport m_report;
};

} // namespace exam

// Failures as values a person's message can be written from: what failed and on which file. The
// text of what() is technical detail in English, for logs and for "详细信息"; the words a person
// reads are written from kind() and file() by the gui, in Chinese.
#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace failure {

enum class Kind {
    ReadFailed, // a file could not be read
    WriteFailed, // a file could not be written: no space, no permission, a failing disk
    Damaged, // a file of ours whose content is not whole
    NewerVersion, // a file written by a later version of the client
    NotOurs, // a file that is not of the kind asked for
    Network, // the site or a server could not be reached or answered wrongly
    Other, // anything else
};

class Error : public std::runtime_error {
public:
    Error(Kind kind, QString file, const std::string &detail)
        : std::runtime_error(detail)
        , m_kind(kind)
        , m_file(std::move(file))
    {
    }
    Kind kind() const { return m_kind; }
    // The file it concerns, as the person knows it; empty when none.
    const QString &file() const { return m_file; }

private:
    Kind m_kind;
    QString m_file;
};

} // namespace failure

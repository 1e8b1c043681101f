// The my papers list file data/MyShitiList.dat: one paper a line, six fields each followed by a
// comma, lines ended by CR LF, text in GBK. This is the one place where a paper becomes bytes and
// back; a line read keeps its bytes, so a write changes only the lines added or removed. A line
// that does not hold six fields is shown nowhere but kept as it is.
#pragma once

#include "client/core/installation.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace mypapers {

// One paper of my papers.
struct Paper {
    QString kind; // "01" 真题, "02" 模拟题, "14" 真题答案, "15" 模拟题答案
    QString name;
    QString size; // kilobytes followed by "KB"
    QString path; // where the document lies
    QString origin; // "1" added by the dialog, "0" from the download center
    QString key; // KK_C1_C2_C3_C4_SIZE_NAME.doc

    friend bool operator==(const Paper &, const Paper &) = default;
};

// One line of the file as read: its bytes, and its paper when it holds six fields.
struct ListLine {
    std::string text;
    std::optional<Paper> paper;
};

// The line's fields, each followed by ",". Throws std::invalid_argument when a field holds a
// comma or a line break, which would make the line read back as another one.
std::string formatLine(const Paper &paper);
// The first six fields of a line; nothing when it holds fewer.
std::optional<Paper> parseLine(const std::string &text);

// The installation's data/MyShitiList.dat.
QString listFilePath(const core::Installation &installation);

// Tells the rest of the client that a list file was written: papers joined or left "我的试题".
class ListEvents : public QObject {
    Q_OBJECT
public:
    // The one object of the process; lives on the GUI thread.
    static ListEvents &instance();

signals:
    void listWritten(const QString &file);
};

// The file's lines; a missing file reads as empty. A file that cannot be read, or that is no text
// (it holds NUL bytes, as a file cut short by a crash may), is set aside (core::SetAsideFiles)
// and reads as empty; when it cannot be moved, throws files::FileError, so that no write that
// reads it first replaces it.
std::vector<ListLine> readList(const core::Installation &installation);
// The readable papers of the file, in file order.
std::vector<Paper> readPapers(const core::Installation &installation);
// Replaces the file by these lines, in one write. Throws files::FileError when it cannot be
// written.
void writeList(const core::Installation &installation, const std::vector<ListLine> &lines);

} // namespace mypapers

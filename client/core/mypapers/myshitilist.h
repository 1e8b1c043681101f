// The my papers list file data/MyShitiList.dat: one paper a line, six fields each followed by a
// comma, lines ended by CR LF. The file is read afresh by every operation and written whole,
// atomically. A line that does not hold six fields is shown nowhere but kept as it is.
#pragma once

#include "client/core/gridmodel.h"
#include "client/core/installation.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace mypapers {

// The six fields of a paper, GBK text.
struct MyShiTiLine {
    std::string kind; // "01", "02", "14", "15"
    std::string name;
    std::string size; // kilobytes followed by "KB"
    std::string path; // where the document lies
    std::string origin; // "1" added by the dialog, "0" from the download center
    std::string key; // KK_C1_C2_C3_C4_SIZE_NAME.doc

    friend bool operator==(const MyShiTiLine &, const MyShiTiLine &) = default;
};

// One line of the file as read: its bytes, and its fields when it holds six.
struct ListLine {
    std::string text;
    std::optional<MyShiTiLine> paper;
};

// The line's fields, each followed by ",". Throws std::invalid_argument when a field holds a
// comma or a line break, which would make the line read back as another one.
std::string formatLine(const MyShiTiLine &paper);
// The first six fields of a line; nothing when it holds fewer.
std::optional<MyShiTiLine> parseLine(const std::string &text);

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
std::vector<MyShiTiLine> readPapers(const core::Installation &installation);
// Replaces the file by these lines. Throws files::FileError when it cannot be written.
void writeList(const core::Installation &installation, const std::vector<ListLine> &lines);

// Appends one paper to the file.
void AppendMyShiTi(const core::Installation &installation, const MyShiTiLine &paper);
// Removes the last line whose key is this one; nothing happens when none is.
void DelMyShiTi(const core::Installation &installation, const std::string &key);

// The papers of the file whose documents exist. The line of each paper whose document is gone
// is removed from the file by its key; removedAny tells whether that happened.
std::vector<MyShiTiLine> loadExistingPapers(const core::Installation &installation, bool &removedAny);

// The papers filed under a category code string, in file order.
std::vector<MyShiTiLine> papersOfCategory(const std::vector<MyShiTiLine> &papers, const std::string &codes);

// Columns of the category tree (data/AddClass.dat).
enum CategoryColumn {
    kCategoryName = 0,
    kCategoryCodes = 1, // hidden; "01_011_022_"
    kCategoryColumns = 2,
};

// Reads data/AddClass.dat into the tree. A missing file leaves it empty; so does a damaged one,
// which is set aside first (core::SetAsideFiles).
void readCategories(const core::Installation &installation, core::GridModel &tree);

// Removes from the tree every leaf no paper is filed under, and with them every group whose
// leaves are all gone.
void keepCategoriesWithPapers(core::GridModel &tree, const std::vector<MyShiTiLine> &papers);

} // namespace mypapers

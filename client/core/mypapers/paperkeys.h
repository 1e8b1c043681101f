// How a paper is named and filed: kind codes, paper keys, category code strings, sizes, and
// the checks the add dialog makes before it adds anything.
#pragma once

#include "client/core/mypapers/myshitilist.h"
#include "client/core/paperref.h"

#include <QString>

#include <array>
#include <cstdint>

namespace mypapers {

// The kinds a person files a paper as: the caption shown, and the code the paper carries.
struct PaperKind {
    const char *caption; // UTF-8
    const char *code;
};
inline constexpr std::array<PaperKind, 4> kPaperKinds = {{
    {"真题", "01"},
    {"模拟题", "02"},
    {"真题答案", "14"},
    {"模拟题答案", "15"},
}};

// The category code string of a paper key: its four codes each followed by "_", leaving out
// a first code "00" and later codes "000". "01_01_011_022_000_356_a.doc" gives "01_011_022_".
QString CategoryCodesOf(const QString &key);

// kind + "_" + codes (with "000_" added when they hold three "_" or fewer) + sizeKB + "_" +
// name + ".doc".
QString paperKey(const QString &kind, const QString &codes, const QString &sizeKB, const QString &name);

// The size of a file in whole kilobytes, rounded down. Throws files::FileError when the file
// cannot be opened for reading.
std::uint64_t FileSizeKB(const QString &path);

// The file name of a path, without its folder.
QString fileNameOf(const QString &path);
// The file name up to its first ".": the name a paper added in batch gets.
QString batchName(const QString &path);

// A finished download added to my papers: its name, size and file (paper.localPath); the kind is
// the first two characters of its file name, the file name is its key, the origin "0".
Paper downedPaper(const core::PaperRef &paper);

// What the add dialog holds when "添加" is pressed.
struct AddForm {
    QString path; // the browsed document
    QString name; // the paper's name
    QString kind; // the chosen kind's code; empty when none is chosen
    bool batch = false;
    bool categoryFocused = false;
    bool categoryHasChildren = false;
};

// The message of the first check the form fails, in the dialog's order; empty when it passes.
QString checkAddForm(const AddForm &form);

} // namespace mypapers

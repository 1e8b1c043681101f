// How a paper is named and filed: kind codes, paper keys, category code strings, sizes, and
// the checks the add dialog makes before it adds anything.
#pragma once

#include "client/core/mypapers/myshitilist.h"
#include "client/core/paperref.h"

#include <QString>

#include <cstdint>
#include <string>

namespace mypapers {

// "真题" "01", "模拟题" "02", "真题答案" "14", "模拟题答案" "15"; empty for any other text.
std::string kindCode(const std::string &kindText);

// The category code string of a paper key: its four codes each followed by "_", leaving out
// a first code "00" and later codes "000". "01_01_011_022_000_356_a.doc" gives "01_011_022_".
std::string CategoryCodesOf(const std::string &key);

// kind + "_" + codes (with "000_" added when they hold three "_" or fewer) + sizeKB + "_" +
// name + ".doc".
std::string paperKey(
    const std::string &kind, const std::string &codes, const std::string &sizeKB, const std::string &name);

// The size of a file in whole kilobytes, rounded down. Throws files::FileError when the file
// cannot be opened for reading.
std::uint64_t FileSizeKB(const std::string &path);

// The file name of a path (GBK, "/" separated), without its folder.
std::string fileNameOf(const std::string &path);
// The file name up to its first ".": the name a paper added in batch gets.
std::string batchName(const std::string &path);

// A finished download added to my papers, as its line in the list file: its name, size and file
// (paper.localPath); the kind is the first two characters of its file name, the file name is its
// key, the origin "0".
MyShiTiLine downedPaper(const core::PaperRef &paper);

// What the add dialog holds when "添加" is pressed.
struct AddForm {
    std::string path; // the browsed document
    std::string name; // the paper's name
    std::string kindText; // the kind box's text
    bool batch = false;
    bool categoryFocused = false;
    bool categoryHasChildren = false;
};

// The message of the first check the form fails, in the dialog's order; empty when it passes.
QString checkAddForm(const AddForm &form);

} // namespace mypapers

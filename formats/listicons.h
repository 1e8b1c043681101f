// The icons the task list files carry in their status and action cells, as the bytes of ICO
// files. The bytes are fixed: every build writes the same ones, whatever its painter would draw,
// so that a list written by one build says the same to another. A reader that meets other bytes
// (another build's or another program's icon) decodes the picture and compares it with these.
#pragma once

#include <array>
#include <string_view>

namespace treelist {

enum class ListIcon {
    Downloading, // a task queued or under way; also a task that failed
    Paused, // a task paused by the person
    Finished, // a task whose file was fetched and saved
    Read, // the read list's "阅读" cell
    Download, // the read list's "下载" cell
};

inline constexpr std::array kListIcons {
    ListIcon::Downloading, ListIcon::Paused, ListIcon::Finished, ListIcon::Read, ListIcon::Download};

// The ICO bytes of the icon, as the list files have always held them.
std::string_view listIconBytes(ListIcon icon);

} // namespace treelist

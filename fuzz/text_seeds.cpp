// Writes small well-formed inputs for the profile, Base64 and list-page fuzzers into
// FOLDER/profile, FOLDER/base64 and FOLDER/scraper, as their starting corpora.
#include "common/gbk.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// A profile input: which key to write, the value's length, then the file and the value.
std::string profileInput(char key, const std::string &file, const std::string &value)
{
    // The key and the length each take a single byte, ahead of the file text and the value, so
    // only the low byte of value.size() is kept; the values used below are a few characters long.
    return std::string(1, key) + char(value.size()) + file + value;
}

// Builds one row of a list page: a label, a link whose path and title both carry the full name, a
// category cell and a size cell, ending in CRLF. The names passed in have the
// KK_C1_C2_C3_C4_SIZE_NAME.doc shape that site/catalog.h gives.
std::string listRow(const std::string &fullName)
{
    return "<tr><td>" + gbk::literal("名称:") + "<a href=\"/doc/" + fullName + "\" title=\"" + fullName
        + "\">name</a></td><td>" + gbk::literal("类别:真题") + "</td><td>" + gbk::literal("大小:")
        + "12 KB</td></tr>\r\n";
}

// Keyed by the subfolder each target's corpus goes into. Besides well-formed inputs, some are cut
// short: a title with no closing quote, and digits between two labels. The Base64 list mixes
// padded, unpadded and blank-filled text with bytes that are not Base64, such as "A===", which
// decode refuses.
const std::map<std::string, std::vector<std::string>> &seeds()
{
    static const std::map<std::string, std::vector<std::string>> all = {
        {"profile",
            {profileInput(0, "[A]\r\nk=old\r\nx y=2\r\n\r\n[Bb]\r\nK=3\r\n", "new"),
                profileInput(5, "; note\n[a]\n  K = 1 \n[]\nk=0\n", " v "),
                profileInput(10, "[Bb]\rk=1\r[A]\r" + gbk::literal("名=真") + "\r", "x"),
                profileInput(15, "k=before\r\n[A]\r\n[A]\r\nk=second", "")}},
        {"base64", {"aGVsbG8=", "aGVsbG8", " aG Vs\r\nbG8 = ", "////", "A===", std::string("\0\xFF\x10", 3)}},
        {"scraper",
            {listRow("01_01_000_000_000_12_Paper one.doc") + listRow("02_02_001_000_000_3_Second.doc"),
                gbk::literal("<td>名称:") + "<a title=\"no_end",
                gbk::literal("<td>名称:") + "123456\"x" + gbk::literal("<td>名称:")}},
    };
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: text_seeds FOLDER\n", stderr);
        return 2;
    }
    // Each target gets its own folder, and its inputs are written as seed-0, seed-1 and onward in
    // list order; create_directories leaves an existing folder as it is.
    for (const auto &[target, inputs] : seeds()) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / target;
        std::filesystem::create_directories(folder);
        for (std::size_t i = 0; i < inputs.size(); ++i)
            std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary) << inputs[i];
    }
    return 0;
}

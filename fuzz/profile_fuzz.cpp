// The profile reader and writer on arbitrary files: the input's first byte picks a key to write,
// its second the length of the value taken from its end, and the rest is the file. After the
// write, that key reads as written and every other key reads as it did before.
#include "common/files.h"
#include "common/gbk.h"
#include "common/profile.h"

#include <QDir>
#include <QTemporaryDir>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Names the fuzzer finds by comparison; they differ, or match only in letter case.
constexpr std::size_t kSectionCount = 4;
constexpr std::size_t kKeyCount = 4;

const std::string &sectionName(std::size_t index)
{
    static const std::string names[kSectionCount] = {"A", "a", "Bb", ""};
    return names[index];
}

const std::string &keyName(std::size_t index)
{
    static const std::string names[kKeyCount] = {"k", "K", "x y", gbk::literal("名")};
    return names[index];
}
constexpr std::size_t kLongestValue = 32;

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string()
                                           : std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

const QString &filePath()
{
    static QTemporaryDir dir(QDir::tempPath() + "/profile-fuzz-XXXXXX");
    static const QString path = dir.filePath("Config.ini");
    return path;
}

struct Reads {
    std::string values[kSectionCount][kKeyCount];
};

Reads readAll(const profile::ProfileFile &file)
{
    Reads reads;
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        for (std::size_t k = 0; k < kKeyCount; ++k)
            reads.values[s][k] = file.readString(sectionName(s), keyName(k), "\x01missing");
    }
    return reads;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t section = data[0] % kSectionCount;
    const std::size_t key = data[0] / kSectionCount % kKeyCount;
    const std::string_view rest(reinterpret_cast<const char *>(data) + 2, size - 2);
    const std::size_t valueSize = std::min<std::size_t>(data[1] % kLongestValue, rest.size());
    std::string value(rest.substr(rest.size() - valueSize));
    for (char &c : value) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = '_';
    }
    files::writeFileAtomically(filePath(), rest.substr(0, rest.size() - valueSize));

    profile::ProfileFile file(filePath());
    const Reads before = readAll(file);
    file.writeString(sectionName(section), keyName(key), value);
    const Reads after = readAll(file);
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        for (std::size_t k = 0; k < kKeyCount; ++k) {
            const bool written = sameName(sectionName(s), sectionName(section)) && sameName(keyName(k), keyName(key));
            if (after.values[s][k] != (written ? trimmed(value) : before.values[s][k]))
                std::abort();
        }
    }
    return 0;
}

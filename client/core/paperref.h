// One paper as the client knows it, in Unicode: what the lists call it, where the site keeps it
// and where its movie lies. Text becomes GBK only where bytes are read or written.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

struct PaperRef {
    QString name; // the paper's name as the lists show it
    // The site's reference of its reading file ("…/物理_2019期中.swf"), or the absolute path of a
    // local copy.
    QString fullName;
    QString docUrl; // the base address its document is downloaded from
    QString localPath; // the movie on disk, once it is there
    std::optional<std::int64_t> sizeKB; // the size the site gives, in KB; none when unknown
    // The catalog's category the paper belongs to, its names from the top ("高考/数学/北京");
    // empty for a paper that came from elsewhere.
    QString category;

    // The size as the site and the lists write it: "123 KB", or empty when unknown.
    QString sizeText() const;
    // The size of such a text; none for an empty or unreadable one.
    static std::optional<std::int64_t> sizeFromText(const QString &text);

    bool operator==(const PaperRef &) const = default;
};

// The SWF file name of the document named at the end of an address: "x/a.b.doc" gives "a.swf".
std::string SwfNameFromUrl(std::string_view address);

} // namespace core

// What the paper index holds: the files of an installation that are papers, found where the
// client keeps them, and what each is called.
#pragma once

#include "client/core/installation.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace search {

enum class Kind {
    Reading = 1, // a reading file in swf/
    Answers = 2, // an answer sheet in swf/ ("14_…", "15_…")
    Document = 3, // a document in the download folder
    MyPaper = 4, // a document of "我的试题", wherever it lies
    Catalog = 5, // a paper title in the catalog's list cache
    Notebook = 6, // a question of the question notebook, under the paper it comes from
};

// "reading", "answers", "document", "mypapers", "catalog": for scripts.
const char *kindName(Kind kind);
// What the window calls it.
QString kindCaption(Kind kind);

// Where an installation keeps its papers: its own folders, which the installation names, and the
// download folder the settings choose.
struct Places {
    core::Installation installation;
    QString downloadDir; // ending in "/": the DownDirPath setting

    // The download folder that the installation's Config.ini names (its default when it names none).
    static Places ofInstallation(const core::Installation &installation);
    // The places with the download folder a DownDirPath setting (GBK) names (its default when empty).
    static Places withDownloadDir(const core::Installation &installation, const std::string &downDirPath);
};

// A file whose papers the index holds, as the file system shows it now.
struct Source {
    QString path;
    Kind kind = Kind::Document;
    std::int64_t size = 0;
    std::int64_t modified = 0; // ms since the epoch
    QString name; // what "我的试题" calls the paper; empty: the name comes from the file
    QString category; // category code string ("01_011_"), when the name tells it

    bool operator==(const Source &) const = default;
};

// Every source of the installation, in no particular order.
std::vector<Source> allSources(const Places &places);
// The source a path is now, or nothing when it is no paper or no longer exists. A document
// the my papers list names is that paper wherever it lies.
std::optional<Source> sourceAt(const Places &places, const QString &path);
// The documents of the my papers list that exist.
std::vector<Source> myPaperSources(const Places &places);

// The display name in a file name of the site's forms: after the size field of a full name
// (KK_C1_C2_C3_C4_SIZE_NAME.EXT), after the fifth "_" of an answer sheet's name (its "%20" as
// blanks), else the name without its extension.
QString paperNameOf(const QString &fileName, Kind kind);
// The category code string a name of the full-name form carries; empty for other names.
QString categoryOf(const QString &fileName);

} // namespace search

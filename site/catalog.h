// The site's content as a model: the category tree, its codes and paths, and the papers
// of every leaf with their documents. Deterministic for a given profile. Text is GBK.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace site {

// tiny: a handful of papers for tests; demo: what scripts/run shows; large: for benchmarks.
enum class Profile { Tiny, Demo, Large };

std::optional<Profile> profileNamed(const QString &name);

// What a paper examines, from its categories: which questions it asks.
enum class Subject { Chinese, Mathematics, English, Physics, Science, Politics, Aptitude, Essay };
// Which examination it belongs to: the look of its header.
enum class ExamLevel { College, HighSchool, Graduate, CivilService };

struct Paper {
    int sequence = 0; // order of publication: higher is newer
    std::string kind; // "01" real paper, "02" mock paper
    std::string name; // display name: no "_" and no "."; some hold blanks
    std::string fullName; // KK_C1_C2_C3_C4_SIZE_NAME.doc
    std::string document; // the RTF document, whose size SIZE gives in KB
    // Bytes of a group that readers skip, written into the document just before its closing
    // brace piece by piece: the few large documents of the demo site (tens of megabytes).
    std::uint64_t filler = 0;
    bool hasAnswer = false;
    bool hasFigure = false;
    Subject subject = Subject::Aptitude;
    ExamLevel level = ExamLevel::College;
};

struct Category {
    std::string name; // as the catalog shows it
    std::vector<std::string> codes; // the codes from the top level down to this category
    std::vector<Category> children;
    std::vector<Paper> papers; // leaves only

    bool isLeaf() const { return children.empty(); }
    std::string path() const; // "01/011/022/"
    std::string codeString() const; // "01_011_022_"
};

struct Catalog {
    Profile profile;
    std::vector<Category> roots;

    std::vector<const Category *> leaves() const;
    std::vector<const Paper *> papers() const; // in order of publication
};

Catalog buildCatalog(Profile profile);

// Writes a paper's document, its filler group included, into a file without holding it whole.
void writeDocument(const Paper &paper, const QString &path);

// The stems of a paper's questions, numbered as its document and movie show them ("3．…"); the
// whole paper, with sections and options, is examOf (site/exams.h).
QStringList questionsOf(const Paper &paper, Profile profile);

// File names the reader derives from a full name, as the site stores them (blanks as blanks).
std::string paperSwfName(std::string_view fullName); // the name with "swf" for its extension
std::string answerSwfName(std::string_view fullName); // "14_…" or "15_…", without the size field

} // namespace site

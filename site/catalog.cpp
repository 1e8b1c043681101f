/*
 * Builds the site's catalog from a fixed category tree for each profile. categoryOf turns the
 * UTF-8 shapes into categories with their code chains. A Builder then walks the tree and gives
 * each leaf its papers, with sequence numbers, display names, RTF documents made from examOf,
 * filler sizes and full names. Both the Builder and collectLeaves visit leaves left to right, so
 * Catalog::papers lists papers by rising sequence. Movie file names come from a paper's full name,
 * and writeDocument streams a document to disk together with its filler.
 */
#include "site/catalog.h"

#include "common/files.h"
#include "common/gbk.h"
#include "common/textcut.h"
#include "site/exams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace site {

namespace {

// A category tree spelled in UTF-8, turned into categories with codes below.
struct Shape {
    const char *name;
    std::vector<Shape> children;
};

// Newest first. years(n) takes the first n entries, so n must stay at or below six; years(3) gives
// 2010 to 2008.
const std::vector<const char *> kYears = {"2010年", "2009年", "2008年", "2007年", "2006年", "2005年"};

std::vector<Shape> years(int count)
{
    std::vector<Shape> shapes;
    for (int i = 0; i < count; ++i)
        shapes.push_back({kYears[size_t(i)], {}});
    return shapes;
}

std::vector<Shape> tinyShape()
{
    // Three leaves (two regions and one subject), so nine papers at three a leaf.
    return {{"高考", {{"数学", {{"北京", {}}, {"上海", {}}}}, {"语文", {}}}}};
}

// 29 leaves: 13 under the first exam and 4, 6 and 6 under the others, which makes 174 papers at
// six a leaf.
std::vector<Shape> demoShape()
{
    const std::vector<Shape> regions = {{"全国卷", {}}, {"北京", {}}, {"上海", {}}};
    return {
        {"高考",
            {{"语文", regions}, {"数学", {{"全国卷", years(3)}, {"北京", {}}, {"上海", {}}}}, {"英语", regions},
                {"理科综合", {{"全国卷", {}}, {"广东", {}}}}}},
        {"中考", {{"语文", {}}, {"数学", {}}, {"英语", {}}, {"物理", {}}}},
        {"考研", {{"政治", years(2)}, {"英语一", years(2)}, {"数学一", years(2)}}},
        {"公务员考试",
            {{"国家公务员", {{"行测", years(2)}, {"申论", years(2)}}}, {"地方公务员", {{"北京", {}}, {"广东", {}}}}}},
    };
}

// 12 exams by 14 subjects by 13 regions, some subjects without regions and some regions
// split into years, so leaves stand at depths two to four.
std::vector<Shape> largeShape()
{
    static const std::vector<const char *> exams = {"高考", "中考", "考研", "公务员考试", "会计职称", "司法考试",
        "英语四六级", "教师资格", "小升初", "自学考试", "成人高考", "计算机等级"};
    static const std::vector<const char *> subjects = {"语文", "数学", "英语", "物理", "化学", "生物", "历史", "地理",
        "政治", "综合", "申论", "行测", "专业课", "基础知识"};
    static const std::vector<const char *> regions = {
        "全国卷", "北京", "上海", "天津", "重庆", "广东", "江苏", "浙江", "山东", "湖北", "湖南", "四川", "河南"};
    std::vector<Shape> shape;
    for (size_t e = 0; e < exams.size(); ++e) {
        Shape exam {exams[e], {}};
        for (size_t s = 0; s < subjects.size(); ++s) {
            Shape subject {subjects[s], {}};
            // Where exam index plus subject index is 4 modulo 9, for example exam 0 with subject
            // 4, the subject gets no regions and is a leaf itself. A region splits into three
            // years when the exam, subject and region indices add up to a multiple of 11.
            if ((e + s) % 9 != 4) {
                for (size_t r = 0; r < regions.size(); ++r)
                    subject.children.push_back({regions[r], (e + s + r) % 11 == 0 ? years(3) : std::vector<Shape> {}});
            }
            exam.children.push_back(subject);
        }
        shape.push_back(exam);
    }
    return shape;
}

std::string code(size_t level, size_t index)
{
    char text[8];
    // Top-level codes take two digits and deeper ones three, counted from one, and the count wraps
    // at 1000. The third child of the second root gets "003" under "02", so its path is "02/003/".
    std::snprintf(text, sizeof text, level == 0 ? "%02zu" : "%03zu", (index + 1) % 1000);
    return text;
}

Category categoryOf(const Shape &shape, const std::vector<std::string> &parentCodes, size_t index)
{
    Category category;
    category.name = gbk::literal(shape.name);
    category.codes = parentCodes;
    // The number of codes above a category is its level, so parentCodes.size() picks the width of
    // its code.
    category.codes.push_back(code(parentCodes.size(), index));
    for (size_t i = 0; i < shape.children.size(); ++i)
        category.children.push_back(categoryOf(shape.children[i], category.codes, i));
    return category;
}

int papersPerLeaf(Profile profile)
{
    switch (profile) {
    case Profile::Tiny:
        return 3;
    case Profile::Demo:
        return 6;
    case Profile::Large:
        // buildCatalog replaces this 0 with the spread over all leaves.
        return 0; // spread so that the whole site holds kLargePapers
    }
    return 0;
}

constexpr int kLargePapers = 100000;

const char *chineseNumber(int n)
{
    static const char *numbers[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    // Only one to ten have a numeral here; for any other number displayName writes digits.
    return n >= 1 && n <= 10 ? numbers[n - 1] : nullptr;
}

// The names of a leaf's ancestors and its own, top first.
using NameChain = std::vector<QString>;

bool anyHolds(const NameChain &chain, std::initializer_list<const char *> words)
{
    // Matches by substring over every name in the chain, so in subjectOf and levelOf the first
    // test that hits wins. A chain through "英语一" counts as English, and one that holds only "行测"
    // falls through to Aptitude.
    return std::any_of(chain.begin(), chain.end(), [&words](const QString &name) {
        return std::any_of(
            words.begin(), words.end(), [&name](const char *word) { return name.contains(QString::fromUtf8(word)); });
    });
}

Subject subjectOf(const NameChain &chain)
{
    if (anyHolds(chain, {"语文"}))
        return Subject::Chinese;
    if (anyHolds(chain, {"数学"}))
        return Subject::Mathematics;
    if (anyHolds(chain, {"英语"}))
        return Subject::English;
    if (anyHolds(chain, {"物理"}))
        return Subject::Physics;
    if (anyHolds(chain, {"综合", "化学", "生物"}))
        return Subject::Science;
    if (anyHolds(chain, {"政治", "历史", "地理"}))
        return Subject::Politics;
    if (anyHolds(chain, {"申论"}))
        return Subject::Essay;
    return Subject::Aptitude;
}

ExamLevel levelOf(const NameChain &chain)
{
    if (anyHolds(chain, {"中考", "小升初"}))
        return ExamLevel::HighSchool;
    if (anyHolds(chain, {"考研"}))
        return ExamLevel::Graduate;
    if (anyHolds(chain, {"公务员"}))
        return ExamLevel::CivilService;
    return ExamLevel::College;
}

// The chain's year category goes first when there is one; otherwise a year is picked from kYears
// by sequence. The first real paper of a leaf is plain "真题", while later real papers and every
// mock paper get a numeral. Parts are joined with a blank only when sequence modulo 3 is 1. In
// that case, real paper 2 under 高考/数学/全国卷/2010年 becomes "2010年 高考 数学 全国卷 真题（二）"; otherwise the
// parts run together.
QString displayName(const NameChain &chain, const Paper &paper, int number)
{
    const bool real = paper.kind == "01";
    QString year;
    QStringList parts; // the categories from the top down, a year among them put first
    for (const QString &name : chain) {
        if (name.endsWith(QStringLiteral("年")))
            year = name;
        else
            parts << name;
    }
    if (year.isEmpty())
        year = QString::fromUtf8(kYears[size_t(paper.sequence) % kYears.size()]);
    QString suffix = QString::fromUtf8(real ? "真题" : "模拟试题");
    if (number > 1 || !real) {
        const char *chinese = chineseNumber(number);
        suffix += QStringLiteral("（%1）").arg(chinese ? QString::fromUtf8(chinese) : QString::number(number));
    }
    parts.prepend(year);
    parts << suffix;
    return parts.join(paper.sequence % 3 == 1 ? QStringLiteral(" ") : QString());
}

std::string rtfText(const QString &text)
{
    std::string out;
    // Text goes out as GBK bytes. Each byte from 0x80 up becomes an RTF \'hh escape, so a two-byte
    // character takes two escapes. Backslash and braces, which RTF reserves, get a backslash
    // before them.
    for (unsigned char c : gbk::fromQString(text)) {
        if (c >= 0x80) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\'%02x", c);
            out += escaped;
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else {
            out += char(c);
        }
    }
    return out;
}

constexpr qreal kDocumentLineUnits = 36; // a Chinese character counting one

// The paper as a document: its header, notes, and each section with its questions and options.
std::string documentOf(const Paper &paper, Profile profile)
{
    const ExamPaper exam = examOf(paper, profile);
    // Code page 936 in the header matches the GBK bytes that rtfText escapes.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n";
    rtf += "\\f0\\qc\\b\\fs36 " + rtfText(gbk::toQString(paper.name)) + "\\b0\\par\r\n";
    rtf += "\\fs24 " + rtfText(exam.header) + "\\par\\ql\\par\r\n";
    for (const QString &note : exam.notes)
        rtf += rtfText(note) + "\\par\r\n";
    for (const ExamSection &section : exam.sections) {
        rtf += "\\par\\b " + rtfText(section.heading) + "\\b0\\par\r\n";
        for (const ExamQuestion &question : section.questions) {
            // printedQuestion lays out the options at the document's width, and each of its rows
            // becomes a paragraph.
            for (const QString &row : printedQuestion(question, kDocumentLineUnits).split('\n'))
                rtf += rtfText(row) + "\\par\r\n";
        }
    }
    // writeDocument relies on this exact closing "}\r\n" to put its filler group inside the
    // outermost group.
    rtf += "}\r\n";
    return rtf;
}

std::string fullNameOf(const Paper &paper, const std::vector<std::string> &codes, size_t sizeKb)
{
    std::string name = paper.kind + "_";
    // Missing levels are padded with "00" or "000", so every full name has four code fields and
    // the size is always the sixth field. Kind 01 with codes 01 and 001 and 12 KB gives
    // "01_01_001_000_000_12_" before the name.
    for (size_t level = 0; level < 4; ++level)
        name += (level < codes.size() ? codes[level] : std::string(level == 0 ? "00" : "000")) + "_";
    return name + std::to_string(sizeKb) + "_" + paper.name + ".doc";
}

// The first papers of the demo site carry large documents, so that a download is seen to run.
std::uint64_t fillerOf(Profile profile, int sequence)
{
    // Sequences 0, 1 and 2 of the demo site get 20, 30 and 50 MiB; every other paper gets none.
    static constexpr std::uint64_t kMegabytes[] = {20, 30, 50};
    if (profile != Profile::Demo || sequence >= int(std::size(kMegabytes)))
        return 0;
    return kMegabytes[sequence] << 20;
}

// leafIndex and sequence carry over between fill calls, so the order of the walk fixes every
// paper's sequence number. The first extraLeaves leaves in that order take one paper more than
// perLeafBase.
struct Builder {
    Profile profile;
    int perLeafBase;
    int extraLeaves; // leaves that get one paper more
    int leafIndex = 0;
    int sequence = 0;

    void fill(Category &category, NameChain chain)
    {
        // The chain is taken by value, so a name added here reaches this category's descendants
        // but never its siblings.
        chain.push_back(gbk::toQString(category.name));
        for (Category &child : category.children)
            fill(child, chain);
        if (!category.isLeaf())
            return;
        const int count = perLeafBase + (leafIndex++ < extraLeaves ? 1 : 0);
        int realCount = 0, mockCount = 0;
        for (int i = 0; i < count; ++i) {
            Paper paper;
            paper.sequence = sequence++;
            // Kinds alternate, starting with real. Real and mock papers are numbered separately
            // within a leaf, so six papers give real 1 to 3 and mock 1 to 3.
            paper.kind = i % 2 == 0 ? "01" : "02";
            paper.hasAnswer = paper.sequence % 2 == 0;
            paper.hasFigure = paper.sequence % 3 == 0;
            paper.subject = subjectOf(chain);
            paper.level = levelOf(chain);
            const int number = paper.kind == "01" ? ++realCount : ++mockCount;
            paper.name = gbk::fromQString(displayName(chain, paper, number));
            paper.document = documentOf(paper, profile);
            paper.filler = fillerOf(profile, paper.sequence);
            // The document must exist before the full name, because the size field counts it.
            // Filler is added in, since writeDocument writes exactly the document's size plus
            // filler bytes. Sizes round up: a 5000-byte document with no filler gives 5 KB.
            paper.fullName = fullNameOf(paper, category.codes, (paper.document.size() + paper.filler + 1023) / 1024);
            category.papers.push_back(std::move(paper));
        }
    }
};

void collectLeaves(const Category &category, std::vector<const Category *> &out)
{
    // A leaf is added before its children are looked at, but it has none, so leaves come out left
    // to right in the order Builder::fill reaches them.
    if (category.isLeaf())
        out.push_back(&category);
    for (const Category &child : category.children)
        collectLeaves(child, out);
}

// Drops the field between the fifth and sixth '_' together with its separator, so
// "01_01_001_000_000_12_x.doc" becomes "01_01_001_000_000_x.doc". A name with fewer than six '_'
// comes back whole.
std::string delSizeField(std::string_view name)
{
    size_t fifth = std::string_view::npos, sixth = std::string_view::npos;
    int seen = 0;
    for (size_t i = 0; i < name.size() && sixth == std::string_view::npos; ++i) {
        if (name[i] != '_')
            continue;
        if (++seen == 5)
            fifth = i;
        else if (seen == 6)
            sixth = i;
    }
    if (sixth == std::string_view::npos)
        return std::string(name);
    return std::string(name.substr(0, fifth + 1)) + std::string(name.substr(sixth + 1));
}

} // namespace

std::optional<Profile> profileNamed(const QString &name)
{
    if (name == "tiny")
        return Profile::Tiny;
    if (name == "demo")
        return Profile::Demo;
    if (name == "large")
        return Profile::Large;
    return std::nullopt;
}

std::string Category::path() const
{
    std::string path;
    for (const std::string &c : codes)
        path += c + "/";
    return path;
}

std::string Category::codeString() const
{
    std::string text;
    for (const std::string &c : codes)
        text += c + "_";
    return text;
}

std::vector<const Category *> Catalog::leaves() const
{
    std::vector<const Category *> out;
    for (const Category &root : roots)
        collectLeaves(root, out);
    return out;
}

std::vector<const Paper *> Catalog::papers() const
{
    std::vector<const Paper *> out;
    for (const Category *leaf : leaves()) {
        for (const Paper &paper : leaf->papers)
            out.push_back(&paper);
    }
    return out;
}

Catalog buildCatalog(Profile profile)
{
    const std::vector<Shape> shape = profile == Profile::Tiny ? tinyShape()
        : profile == Profile::Demo                            ? demoShape()
                                                              : largeShape();
    Catalog catalog {profile, {}};
    for (size_t i = 0; i < shape.size(); ++i)
        catalog.roots.push_back(categoryOf(shape[i], {}, i));

    // Leaves are counted before filling, because the large profile spreads kLargePapers over them.
    // The base is the quotient, and the remainder goes one each to the first leaves, so the site
    // holds exactly 100000 papers.
    const int leafCount = int(catalog.leaves().size());
    // extraLeaves starts at 0, and leafIndex and sequence start at their defaults.
    Builder builder {profile, papersPerLeaf(profile), 0};
    if (profile == Profile::Large) {
        builder.perLeafBase = kLargePapers / leafCount;
        builder.extraLeaves = kLargePapers % leafCount;
    }
    for (Category &root : catalog.roots)
        builder.fill(root, {});
    return catalog;
}

std::string paperSwfName(std::string_view fullName)
{
    // Display names hold no '.', so the dot that textcut::pos finds is the extension's, and what
    // follows it becomes "swf".
    const std::string_view base = textcut::left(fullName, textcut::pos(".", fullName));
    return std::string(base) + "swf";
}

std::string answerSwfName(std::string_view fullName)
{
    // The size field is taken out first. Then, as catalog.h states, the kind at the front gives
    // way to "14" or "15", picked by one byte of fullName, and the extension gives way to "swf".
    const std::string t = delSizeField(fullName);
    const std::string prefix = textcut::byteAt(fullName, 2) == "1" ? "14" : "15";
    return prefix + std::string(textcut::copy(t, 3, textcut::pos(".", t) - 2)) + "swf";
}

void writeDocument(const Paper &paper, const QString &path)
{
    // The folder is made first, because opening the file for writing does not create missing
    // directories.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw files::FileError::cannotWrite(path, file.errorString().toStdString());
    const auto write = [&](std::string_view bytes) {
        if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            throw files::FileError::cannotWrite(path, file.errorString().toStdString());
    };
    const std::string_view document = paper.document;
    if (paper.filler == 0) {
        write(document);
        return;
    }
    // The group goes inside the outermost one, before its closing "}\r\n".
    static constexpr std::string_view kOpen = "{\\*\\pemrafiller ", kClose = "}";
    const std::string_view tail = "}\r\n";
    write(document.substr(0, document.size() - tail.size()));
    write(kOpen);
    // kOpen and kClose count toward filler, so the bytes written add up to exactly the document's
    // size plus filler.
    std::uint64_t left = paper.filler - kOpen.size() - kClose.size();
    std::string piece;
    // Builds one reusable piece of 80-byte lines (78 letters and CRLF) until it reaches 1 MiB:
    // 13108 lines, 1048640 bytes. The letters hold no brace or backslash, so the group ends at
    // kClose. Only this piece stays in memory, however large the filler is.
    for (int line = 0; piece.size() < (1u << 20); ++line)
        piece += std::string(78, char('a' + line % 26)) + "\r\n";
    while (left > 0) {
        // Every chunk but the last is the whole piece; the last takes what is left.
        const size_t now = size_t(std::min<std::uint64_t>(left, piece.size()));
        write(std::string_view(piece).substr(0, now));
        left -= now;
    }
    write(kClose);
    write(tail);
}

} // namespace site

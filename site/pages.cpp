/*
 * Builds the site's HTML pages as GBK byte strings: each page is pageStart's header and navigation
 * links, a body, then pageEnd's footer. listPage turns each full name into one table row, taking
 * the display name, the kind and the size from the name's underscore-separated fields.
 * searchPapers picks full names by their display names before they go to listPage, and
 * searchHeading escapes the request's keyword for the heading. homePage links every leaf category
 * of the catalog.
 */
#include "site/pages.h"

#include "common/gbk.h"
#include "common/textcut.h"
#include "formats/siteaddresses.h"

#include <QString>

#include <algorithm>

namespace site {

namespace {

// Source literals are UTF-8; gbk::literal turns them into GBK bytes so they can be joined with the
// GBK headings and names on the same page.
std::string lit(const char *utf8)
{
    return gbk::literal(utf8);
}

// The heading goes into both title and h1 as given, so callers pass text that is already escaped;
// searchHeading does this for search pages.
std::string pageStart(std::string_view heading)
{
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">\r\n"
           "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />\r\n"
           "<title>"
        + std::string(heading) + lit(" - 佩姆试题网")
        + "</title></head>\r\n"
          "<body><div id=\"top\"><a href=\"/\" title=\""
        + lit("佩姆试题网首页") + "\">" + lit("首页")
        + "</a> | "
          "<a href=\"/soft/"
        + std::string(formats::kNewestListPage) + "\">" + lit("最新试题")
        + "</a> | "
          "<a href=\"/soft/"
        + std::string(formats::kBestListPage) + "\">" + lit("推荐试题")
        + "</a></div>\r\n"
          "<h1>"
        + std::string(heading) + "</h1>\r\n";
}

std::string pageEnd()
{
    return "<div id=\"foot\">" + lit("佩姆试题网（演示站点）") + "</div></body></html>\r\n";
}

// Spaces become %20 in links; the rest of a full name stays as it is.
std::string linkOf(std::string_view name)
{
    std::string link;
    for (char c : name)
        link += c == ' ' ? std::string("%20") : std::string(1, c);
    return link;
}

// The size field follows the fifth "_" and ends at the next "_": "a_b_c_d_e_12_x.doc" gives "12".
std::string sizeOf(std::string_view fullName)
{
    std::string_view t = fullName;
    for (int i = 0; i < 5; ++i)
        t = textcut::afterFirst(t, "_");
    return std::string(textcut::beforeFirst(t, "_"));
}

std::string rowOf(const std::string &fullName)
{
    // The byte at index 2 of the full name picks the kind: "1" gives 真题 and anything else gives
    // 模拟题.
    const std::string kind = lit(textcut::byteAt(fullName, 2) == "1" ? "真题" : "模拟题");
    const std::string name = displayNameOf(fullName);
    return "<tr><td>" + lit("名称:") + "<a href=\"/doc/" + linkOf(fullName) + "\" title=\"" + fullName + "\">" + name
        + "</a></td><td>" + lit("类别:") + kind + "</td><td>" + lit("大小:") + sizeOf(fullName)
        + " KB</td><td><a href=\"/swf/" + linkOf(paperSwfName(fullName)) + "\">" + lit("在线阅读")
        + "</a></td></tr>\r\n";
}

// Splits on single blanks and skips the empty pieces that leading or doubled blanks leave: "a  b"
// gives "a" and "b". The words are views into keyword.
std::vector<std::string_view> wordsOf(std::string_view keyword)
{
    std::vector<std::string_view> words;
    while (!keyword.empty()) {
        const size_t blank = keyword.find(' ');
        if (blank != 0)
            words.push_back(keyword.substr(0, blank));
        if (blank == std::string_view::npos)
            break;
        keyword.remove_prefix(blank + 1);
    }
    return words;
}

} // namespace

// After six cuts at "_", the text up to the first "." is the name: "1_2_3_4_5_6_试卷.doc" gives
// "试卷".
std::string displayNameOf(std::string_view fullName)
{
    std::string_view t = fullName;
    for (int i = 0; i < 6; ++i)
        t = textcut::afterFirst(t, "_");
    return std::string(textcut::beforeFirst(t, "."));
}

std::string listPage(std::string_view heading, const std::vector<std::string> &fullNames)
{
    std::string page = pageStart(heading);
    page += "<table class=\"list\" width=\"100%\">\r\n";
    for (const std::string &fullName : fullNames)
        page += rowOf(fullName);
    // The count is every name given, and the page always calls itself page 1.
    page += "</table>\r\n<div class=\"pages\">" + lit("共 ") + std::to_string(fullNames.size()) + lit(" 套试题 第1页")
        + "</div>\r\n";
    return page + pageEnd();
}

std::vector<std::string> searchPapers(const std::vector<std::string> &fullNames, std::string_view keyword, size_t limit)
{
    // Compared as characters, so a word never matches across the boundary of two GBK characters.
    std::vector<QString> words;
    for (std::string_view word : wordsOf(keyword))
        words.push_back(gbk::toQString(word));
    std::vector<std::string> found;
    if (words.empty())
        return found;
    // Names past the limit are still visited but not added, so the first `limit` matches are kept
    // in input order, and a limit of 0 finds nothing.
    for (const std::string &fullName : fullNames) {
        const QString name = gbk::toQString(displayNameOf(fullName));
        const bool matches =
            std::all_of(words.begin(), words.end(), [&](const QString &word) { return name.contains(word); });
        if (matches && found.size() < limit)
            found.push_back(fullName);
    }
    return found;
}

std::string searchHeading(std::string_view keyword)
{
    // The keyword comes from the request: markup in it is shown, never obeyed.
    std::string heading = lit("搜索：");
    for (char c : keyword) {
        switch (c) {
        case '<':
            heading += "&lt;";
            break;
        case '>':
            heading += "&gt;";
            break;
        case '&':
            heading += "&amp;";
            break;
        case '"':
            heading += "&quot;";
            break;
        default:
            heading += c;
        }
    }
    return heading;
}

std::string homePage(const Catalog &catalog)
{
    std::string page = pageStart(lit("佩姆试题网"));
    page += "<ul>\r\n";
    for (const Category *leaf : catalog.leaves())
        page += "<li><a href=\"/soft/" + leaf->path() + std::string(formats::kCategoryListPage) + "\">"
            + leaf->codeString() + " " + leaf->name + "</a></li>\r\n";
    return page + "</ul>\r\n" + pageEnd();
}

} // namespace site

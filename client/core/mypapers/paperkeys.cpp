#include "client/core/mypapers/paperkeys.h"

#include "common/files.h"
#include "common/gbk.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <utility>

namespace mypapers {

namespace {

} // namespace

std::string kindCode(const std::string &kindText)
{
    static const std::array<std::pair<std::string, std::string>, 4> kinds = {{
        {gbk::literal("真题"), "01"},
        {gbk::literal("模拟题"), "02"},
        {gbk::literal("真题答案"), "14"},
        {gbk::literal("模拟题答案"), "15"},
    }};
    for (const auto &[caption, code] : kinds)
        if (caption == kindText)
            return code;
    return {};
}

std::string CategoryCodesOf(const std::string &key)
{
    std::array<std::string, 4> codes;
    std::size_t start = key.find('_');
    for (std::string &code : codes) {
        if (start == std::string::npos)
            break;
        const std::size_t end = key.find('_', start + 1);
        code = key.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        start = end;
    }
    std::string result = codes[0] == "00" ? "" : codes[0] + "_";
    for (std::size_t k = 1; k < codes.size(); ++k)
        if (codes[k] != "000")
            result += codes[k] + "_";
    return result;
}

std::string paperKey(
    const std::string &kind, const std::string &codes, const std::string &sizeKB, const std::string &name)
{
    const bool fourCodes = std::count(codes.begin(), codes.end(), '_') > 3;
    return kind + "_" + codes + (fourCodes ? "" : "000_") + sizeKB + "_" + name + ".doc";
}

std::uint64_t FileSizeKB(const std::string &path)
{
    QFile file(gbk::toPath(path));
    if (!file.open(QIODevice::ReadOnly))
        throw files::FileError::cannotRead(file.fileName(), file.errorString().toStdString());
    return std::uint64_t(file.size()) / 1024;
}

std::string fileNameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string batchName(const std::string &path)
{
    const std::string name = fileNameOf(path);
    return name.substr(0, name.find('.'));
}

MyShiTiLine downedPaper(const core::PaperRef &paper)
{
    const std::string path = gbk::fromPath(paper.localPath);
    const std::string file = fileNameOf(path);
    return {file.substr(0, 2), gbk::fromQString(paper.name), gbk::fromQString(paper.sizeText()), path, "0", file};
}

QString checkAddForm(const AddForm &form)
{
    if (form.path.empty())
        return QStringLiteral("请浏览试题文件！");
    if (form.name.empty() && !form.batch)
        return QStringLiteral("试题名称不能为空！");
    if (form.kindText.empty())
        return QStringLiteral("请选择试题类型！");
    if (!form.categoryFocused)
        return QStringLiteral("请选择相应的分类");
    if (form.categoryHasChildren)
        return QStringLiteral("你选择的分类是大类，请选择相应的详细分类");
    return {};
}

} // namespace mypapers

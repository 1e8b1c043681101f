/*
 * Builds and takes apart paper keys, sizes and file names, and checks the add dialog's fields.
 * Each function stands alone and shares no state with the others.
 */
#include "client/core/mypapers/paperkeys.h"

#include "common/files.h"

#include <QFile>
#include <QStringList>

#include <array>

namespace mypapers {

QString CategoryCodesOf(const QString &key)
{
    std::array<QString, 4> codes;
    // Starts after the first "_", which skips the kind, and each pass takes the text up to the
    // next "_". When none is left, end is -1, mid takes the rest and the loop stops on the next
    // pass.
    qsizetype start = key.indexOf(u'_');
    for (QString &code : codes) {
        if (start < 0)
            break;
        const qsizetype end = key.indexOf(u'_', start + 1);
        code = key.mid(start + 1, end < 0 ? -1 : end - start - 1);
        start = end;
    }
    QString result = codes[0] == u"00" ? QString() : codes[0] + u'_';
    for (std::size_t k = 1; k < codes.size(); ++k)
        if (codes[k] != u"000")
            result += codes[k] + u'_';
    return result;
}

QString paperKey(const QString &kind, const QString &codes, const QString &sizeKB, const QString &name)
{
    // More than three "_" means four codes are given. "01_011_022_" has three, so kind "01", size
    // "356" and name "a" give "01_01_011_022_000_356_a.doc", which CategoryCodesOf turns back into
    // "01_011_022_".
    const bool fourCodes = codes.count(u'_') > 3;
    return kind + u'_' + codes + (fourCodes ? QString() : QStringLiteral("000_")) + sizeKB + u'_' + name
        + QStringLiteral(".doc");
}

std::uint64_t FileSizeKB(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw files::FileError::cannotRead(file.fileName(), file.errorString().toStdString());
    // Integer division rounds down: 2047 bytes give 1, and 1023 give 0.
    return std::uint64_t(file.size()) / 1024;
}

QString fileNameOf(const QString &path)
{
    // With no "/", lastIndexOf gives -1 and mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString batchName(const QString &path)
{
    const QString name = fileNameOf(path);
    // With no ".", left(-1) returns the whole name.
    return name.left(name.indexOf(u'.'));
}

Paper downedPaper(const core::PaperRef &paper)
{
    const QString file = fileNameOf(paper.localPath);
    // The fields go in Paper order: kind, name, size, path, origin, key.
    return {file.left(2), paper.name, paper.sizeText(), paper.localPath, QStringLiteral("0"), file};
}

QString checkAddForm(const AddForm &form)
{
    // The checks run in this order and the first failure wins. In batch mode the name is not
    // needed.
    if (form.path.isEmpty())
        return QStringLiteral("请浏览试题文件！");
    if (form.name.isEmpty() && !form.batch)
        return QStringLiteral("试题名称不能为空！");
    if (form.kind.isEmpty())
        return QStringLiteral("请选择试题类型！");
    if (!form.categoryFocused)
        return QStringLiteral("请选择相应的分类");
    if (form.categoryHasChildren)
        return QStringLiteral("你选择的分类是大类，请选择相应的详细分类");
    return {};
}

} // namespace mypapers

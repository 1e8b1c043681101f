/*
 * Builds site content for tests: GBK files written atomically below a folder, list pages of paper
 * full names, and category files holding a single row.
 */
#include "tests/support/sitefiles.h"

#include "common/files.h"
#include "common/gbk.h"
#include "formats/treelistformat.h"
#include "site/pages.h"

#include <QDir>
#include <QFileInfo>

void Put(const QString &folder, const std::string &path, const std::string &bytes)
{
    const QString file = folder + "/" + gbk::toPath(path);
    // mkpath makes every missing parent folder, so a deep path needs no folders made beforehand.
    QDir().mkpath(QFileInfo(file).absolutePath());
    files::writeFileAtomically(file, bytes);
}

std::string Page(const std::vector<std::string> &fullNames)
{
    return site::listPage(gbk::literal("试题"), fullNames);
}

std::string CategoryFileBytes(const char *utf8Name, int columns)
{
    treelist::Row row;
    row.cells = {gbk::literal(utf8Name), "01/"};
    return treelist::serialize(treelist::fromRows(std::uint32_t(columns), treelist::kPlainMask, {row}));
}

/*
 * Helpers the catalog tests share: a wait that keeps handling events, a writer for GBK-named files
 * below a folder, and builders for a site list page and a category file made as the client makes
 * them.
 */
#include "catalogtesting.h"

#include "files.h"
#include "gbk.h"
#include "pages.h"
#include "treelistfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

// The condition is checked before any events are handled, so one that already holds returns at
// once; each pass handles events for at most 10 ms until 20 s have passed.
bool WaitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void Put(const QString &folder, const std::string &path, const std::string &bytes)
{
    // The GBK path is converted to a local file path before the folders on the way are made.
    const QString file = folder + "/" + gbk::toPath(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    files::writeFileAtomically(file, bytes);
}

std::string Page(const std::vector<std::string> &fullNames)
{
    return site::ListPage(gbk::literal("试题"), fullNames);
}

// Writes a one-row grid with the client's own writer in a temporary folder, then reads the bytes
// back; an empty string if the read fails.
std::string CategoryFileBytes(const char *utf8Name, int columns)
{
    QTemporaryDir dir;
    shell::GridModel grid(columns);
    grid.appendRow({gbk::literal(utf8Name), "01/"});
    shell::WriteTreeListFile(grid, dir.filePath("f"));
    return files::readFile(dir.filePath("f")).value_or(std::string());
}

std::vector<std::string> ShownNames(const catalog::TuFrmShiTi &view)
{
    std::vector<std::string> names;
    for (const shell::RowHandle &row : view.papers()->children())
        names.push_back(view.papers()->cell(row, catalog::kName));
    return names;
}

/*
 * Tells the person which list files could not be read. keptFileName names each list, and
 * setAsideText splits the files into those copied aside and those left where they were.
 * reportSetAsideFiles shows what the shared record holds when it is called. It shows again, in one
 * box, whatever has been noted each time the record signals noted.
 */
#include "client/gui/widgets/setasidebox.h"

#include "client/gui/widgets/messages.h"

#include <QDir>
#include <QPointer>
#include <QStringList>

namespace gui {

QString keptFileName(core::KeptFile kept)
{
    using core::KeptFile;
    switch (kept) {
    case KeptFile::DownloadingList:
        return QStringLiteral("正在下载列表");
    case KeptFile::DownedList:
        return QStringLiteral("已下载列表");
    case KeptFile::AllTasksList:
        return QStringLiteral("全部任务列表");
    case KeptFile::RecycleBin:
        return QStringLiteral("回收站列表");
    case KeptFile::ReadList:
        return QStringLiteral("已阅读列表");
    case KeptFile::MyPapersList:
        return QStringLiteral("我的试题列表");
    case KeptFile::MyPaperCategories:
        return QStringLiteral("我的试题分类");
    case KeptFile::ListCache:
        return QStringLiteral("试题列表缓存");
    case KeptFile::Configuration:
        // Configuration falls through to the settings file's name.
        break;
    }
    return QStringLiteral("设置（Config.ini）");
}

QString setAsideText(const std::vector<core::SetAsideFile> &files)
{
    QStringList kept, stuck;
    for (const core::SetAsideFile &file : files) {
        // An empty copy path means no copy could be made, so the file goes with those left as they
        // were. Example: a damaged 已下载列表 copied to /x/a.bak reads "已下载列表：副本在 /x/a.bak".
        if (file.copy.isEmpty())
            stuck << QStringLiteral("%1：%2").arg(keptFileName(file.kept), QDir::toNativeSeparators(file.file));
        else
            kept << QStringLiteral("%1：副本在 %2").arg(keptFileName(file.kept), QDir::toNativeSeparators(file.copy));
    }
    QStringList paragraphs;
    if (!kept.isEmpty())
        paragraphs << QStringLiteral("以下列表文件无法读取，已另存并从空列表继续：\n") + kept.join(u'\n');
    if (!stuck.isEmpty())
        paragraphs << QStringLiteral("以下列表文件无法读取，也无法另存。文件保持原样，本次运行不会写入这些列表：\n")
                + stuck.join(u'\n');
    // The two groups are separated by a blank line; an empty vector gives empty text and no
    // paragraph.
    return paragraphs.join(QStringLiteral("\n\n"));
}

void reportSetAsideFiles(QWidget *window)
{
    core::SetAsideFiles &record = core::SetAsideFiles::instance();
    // The window is held weakly, so a report that arrives after the window is closed opens no box.
    const auto report = [window = QPointer<QWidget>(window), &record] {
        const std::vector<core::SetAsideFile> files = record.take();
        if (!files.empty() && window)
            ask(window, QMessageBox::Warning, setAsideText(files), QMessageBox::Ok, nullptr);
    };
    // Queued, so that files set aside together, on whatever thread, reach one box.
    QObject::connect(&record, &core::SetAsideFiles::noted, window, report, Qt::QueuedConnection);
    // This first run shows what was noted before the connection existed.
    report();
}

} // namespace gui

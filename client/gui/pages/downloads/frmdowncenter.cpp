#include "frmdowncenter.h"

namespace downloads {

TuFrmDownCenter::TuFrmDownCenter(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QString::fromUtf8("下载中心"));
}

void TuFrmDownCenter::RebuildAllTasks() {}
void TuFrmDownCenter::ShowAllTasksList() {}
void TuFrmDownCenter::LoadTaskLists() {}
void TuFrmDownCenter::SaveTaskLists() {}
void TuFrmDownCenter::PruneDowned() {}
void TuFrmDownCenter::PruneRead() {}
void TuFrmDownCenter::DeleteDownedFiles() {}
void TuFrmDownCenter::DeleteReadFiles() {}

// The task lists come with the download center's lists; until then nothing is downloaded.
bool TuFrmDownCenter::IsDowned(const std::string &) const
{
    return false;
}

// Removes rows of the downloaded list once that list exists.
void TuFrmDownCenter::DeleteDownedByName(const std::string &) {}

// Queues a task once the downloading list and its workers exist.
void TuFrmDownCenter::AddDownload(const std::string &, int, const std::string &, const std::string &,
                                  const std::string &)
{
}

// Switches lists once the download center shows its lists.
void TuFrmDownCenter::ShowDownloadingList() {}

} // namespace downloads

/*
 * The constructor only sets the page's window title to the download center caption, and each
 * task-list method has an empty body.
 */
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

} // namespace downloads

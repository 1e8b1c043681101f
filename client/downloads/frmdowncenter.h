// The download center page: the task lists and their files.
#pragma once

#include <QWidget>

namespace downloads {

class TuFrmDownCenter : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmDownCenter(QWidget *parent = nullptr);

    void RebuildAllTasks();
    // Shows the all-tasks list and hides the downloading, downloaded and deleted lists.
    void ShowAllTasksList();
    void LoadTaskLists();
    void SaveTaskLists();
    // Rows whose file is gone leave the downloaded and the read list.
    void PruneDowned();
    void PruneRead();
    // Deletes the files of the downloaded and of the read list, with their rows.
    void DeleteDownedFiles();
    void DeleteReadFiles();
};

} // namespace downloads

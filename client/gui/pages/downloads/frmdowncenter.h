// The download center page: the task lists and their files.
#pragma once

#include <QWidget>

#include <string>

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

    // Whether the downloaded list holds a paper of this name (GBK).
    bool IsDowned(const std::string &name) const;
    // Removes every downloaded row of this name with its file, and saves the list.
    void DeleteDownedByName(const std::string &name);
    // Queues baseAddress + fileName as a new task of the downloading list.
    void AddDownload(const std::string &baseAddress, int number, const std::string &name, const std::string &size,
                     const std::string &fileName);
    // Shows the downloading list and hides the other lists.
    void ShowDownloadingList();
};

} // namespace downloads

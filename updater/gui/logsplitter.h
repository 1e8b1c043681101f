// The bar above the updater's log: a splitter whose handle, when clicked, snaps the log shut or
// opens it again instead of being dragged.
#pragma once

#include <QSplitter>

namespace updater {

class LogSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit LogSplitter(QWidget *parent = nullptr);

signals:
    void handleClicked();

protected:
    QSplitterHandle *createHandle() override;
};

} // namespace updater

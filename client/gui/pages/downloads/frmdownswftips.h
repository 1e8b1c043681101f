// The window that shows the progress of fetching a paper for reading.
#pragma once

#include <QWidget>

namespace downloads {

class TuFrmDownSwfTips : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmDownSwfTips(QWidget *parent = nullptr);
};

} // namespace downloads

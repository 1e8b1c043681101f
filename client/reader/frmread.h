// The reading center page: papers and answer sheets played as SWF movies.
#pragma once

#include <QWidget>

namespace reader {

class TuFrmRead : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmRead(QWidget *parent = nullptr);
};

} // namespace reader

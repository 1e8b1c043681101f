// The my papers page: the user's own collection of paper documents.
#pragma once

#include <QWidget>

namespace mypapers {

class TuFrmMyShiTi : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmMyShiTi(QWidget *parent = nullptr);
};

} // namespace mypapers

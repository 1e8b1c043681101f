// The reading center page: papers and answer sheets played as SWF movies.
#pragma once

#include <QWidget>

#include <string>

namespace reader {

class TuFrmRead : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmRead(QWidget *parent = nullptr);

    // Plays a paper given by its full name (GBK) and size text.
    void OpenShiTi(const std::string &fullName, const std::string &size);
    // Plays the answer sheet of a paper.
    void ShowAnswer(const std::string &name, const std::string &fullName, const std::string &size);
};

} // namespace reader

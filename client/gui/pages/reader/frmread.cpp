#include "frmread.h"

namespace reader {

TuFrmRead::TuFrmRead(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QString::fromUtf8("佩姆（Pemra）试题阅读器"));
}

// Plays the paper once the reader has its player.
void TuFrmRead::OpenShiTi(const std::string &, const std::string &) {}

// Fetches and plays the answer sheet once the reader has its player.
void TuFrmRead::ShowAnswer(const std::string &, const std::string &, const std::string &) {}

} // namespace reader

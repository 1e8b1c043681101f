/*
 * Constructs the catalog page as a widget under parent, with the window title 试题分类.
 */
#include "frmshiti.h"

namespace catalog {

TuFrmShiTi::TuFrmShiTi(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QString::fromUtf8("试题分类"));
}

void TuFrmShiTi::LoadCategories(settings::TIniFiles &) {}

void TuFrmShiTi::ShowWebList(const std::string &) {}

void TuFrmShiTi::ShowSearchList(const std::string &) {}

} // namespace catalog

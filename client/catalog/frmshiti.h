// The catalog page: the site's category tree and a category's papers.
#pragma once

#include <QWidget>

#include <string>

namespace settings {
class TIniFiles;
}

namespace catalog {

class TuFrmShiTi : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmShiTi(QWidget *parent = nullptr);

    // Loads the category file and opens the newest papers.
    void LoadCategories(settings::TIniFiles &config);
    // Shows the papers of a list page (newest, recommended); address is GBK.
    void ShowWebList(const std::string &address);
    // Shows the papers a search finds; address is GBK, the words as typed.
    void ShowSearchList(const std::string &address);
};

} // namespace catalog

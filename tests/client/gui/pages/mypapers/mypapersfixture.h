// An installation for the my papers page: data/AddClass.dat with a small category tree, a
// folder of documents, and the page over it.
#pragma once

#include "client/gui/pages/mypapers/frmmyshiti.h"

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

// 01_ 高中 > {01_011_ 数学 > {01_011_022_ 代数, 01_011_023_ 几何}, 01_012_ 语文}; 02_ 初中 > 02_011_ 数学
class MyPapersInstallation {
public:
    MyPapersInstallation();

    std::string appDir() const; // GBK, ending in "/"
    core::Installation installation() const;
    // A document of that many kilobytes in papers/; its GBK path.
    std::string document(const char *utf8Name, int kilobytes = 1) const;
    void putList(const std::string &bytes) const;
    std::string list() const;

    // The page, shown, over this installation.
    std::unique_ptr<gui::TuFrmMyShiTi> shownPage() const;

private:
    QTemporaryDir m_dir;
};

// Column 1 of every row of a grid, in flat order.
std::vector<std::string> CodesOf(const core::GridModel &grid, int column);
// Column 1 (the name) of every row of the paper list.
std::vector<std::string> NamesOf(const core::GridModel &papers);
// Makes the row of the view whose cell in column holds value the current one.
void Focus(QTreeView *view, const core::GridModel &grid, int column, const std::string &value);

// An installation for the my papers page: data/AddClass.dat with a small category tree, a
// folder of documents, its collection and the page over it.
#pragma once

#include "client/core/mypapers/collection.h"
#include "client/gui/pages/mypapers/frmmyshiti.h"
#include "client/gui/pages/mypapers/papermodels.h"

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

class QTreeView;

// 01_ 高中 > {01_011_ 数学 > {01_011_022_ 代数, 01_011_023_ 几何}, 01_012_ 语文}; 02_ 初中 > 02_011_ 数学
class MyPapersInstallation {
public:
    MyPapersInstallation();

    std::string appDir() const; // GBK, ending in "/"
    core::Installation installation() const;
    mypapers::Collection &collection() { return m_collection; }
    // A document of that many kilobytes in papers/; its GBK path.
    std::string document(const char *utf8Name, int kilobytes = 1) const;
    void putList(const std::string &bytes) const;
    std::string list() const;

    // The page, shown, over this installation's collection.
    std::unique_ptr<gui::TuFrmMyShiTi> shownPage();

private:
    QTemporaryDir m_dir;
    mypapers::Collection m_collection;
};

// The codes of every category a tree shows, in flat order.
std::vector<std::string> CodesOf(const gui::CategoryTreeModel &tree);
// The names a paper list shows, GBK, top to bottom.
std::vector<std::string> NamesOf(const gui::PaperListModel &papers);
// Makes the row of the category of these codes the current one.
void FocusCategory(QTreeView *view, const gui::CategoryTreeModel &tree, const std::string &codes);
// Makes the row of the first paper of that name (GBK) the current one.
void FocusPaper(QTreeView *view, const gui::PaperListModel &papers, const std::string &name);

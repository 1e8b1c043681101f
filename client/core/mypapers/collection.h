// My papers: the person's own paper documents, kept in data/MyShitiList.dat and filed under the
// leaf categories of data/AddClass.dat. The file is read afresh by every operation, since the
// download center adds to it as well, and each change is one write. The documents themselves are
// never copied, moved or deleted.
#pragma once

#include "client/core/installation.h"
#include "client/core/mypapers/myshitilist.h"
#include "client/core/paperref.h"

#include <QObject>
#include <QString>

#include <vector>

namespace mypapers {

// A category of data/AddClass.dat: a group holds categories, a leaf holds papers.
struct Category {
    QString name;
    QString codes; // "01_011_022_"
    std::vector<Category> children;

    bool isGroup() const { return !children.empty(); }
};

// Whether one of the papers has that name: a paper of a name already listed is not listed again.
bool holdsName(const std::vector<Paper> &papers, const QString &name);

class Collection : public QObject {
    Q_OBJECT
public:
    explicit Collection(core::Installation installation, QObject *parent = nullptr);

    // The papers of the file, in file order. Throws files::FileError when the file is damaged
    // and cannot be set aside.
    std::vector<Paper> papers() const;
    // The papers filed under a category code string, in file order.
    std::vector<Paper> papersOf(const QString &codes) const;

    // The papers whose documents exist; the lines of papers whose documents are gone leave the
    // file, in one write.
    struct Loaded {
        std::vector<Paper> papers;
        bool removedAny = false;
    };
    Loaded loadExisting();

    // Appends one paper to the file, then says so through added. Throws std::invalid_argument
    // for a field that would break its line, files::FileError when the file cannot be written.
    void add(const Paper &paper);
    // A finished download joins.
    void addDowned(const core::PaperRef &downed);
    // Removes the last line of the paper's key; nothing happens when none is.
    void remove(const Paper &paper);
    // Removes every one of the papers as remove does, last first, in one write.
    void removeAll(const std::vector<Paper> &papers);

    // The whole category tree; a missing file is empty, so is a damaged one, which is set
    // aside first (core::SetAsideFiles).
    std::vector<Category> categories() const;
    // The tree without the leaves no paper is filed under, and without the groups whose leaves
    // are all gone.
    std::vector<Category> categoriesWithPapers() const;

signals:
    void added(const mypapers::Paper &paper);

private:
    core::Installation m_installation;
};

} // namespace mypapers

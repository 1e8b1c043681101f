// Keeps the paper index of an installation current, in the background. A scan compares every
// paper file with what the index holds (by size and time) and reads what is new or changed; a
// single file the client just finished, fetched, added or removed is looked at again within a
// second, ahead of any scan. Movies are indexed with the text known at once and read again
// when their recognition ends. Nothing here blocks the thread that calls it: the work runs on
// two threads of the index's own, one writing the database and one recognizing pages.
#pragma once

#include "client/core/search/papersources.h"
#include "swf/recognition/textreader.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace search {

class PaperIndex : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool recognize = true; // read the pages that need recognition once they are indexed
        swf::recognition::Budget budget {}; // what reading one page may spend
    };

    // What the index did since it was made.
    struct Report {
        int added = 0; // files read for the first time
        int updated = 0; // files read again: changed, or their recognition ended
        int removed = 0; // files gone
        int unchanged = 0; // files a scan found as the index holds them
        int recognizedPages = 0;
        bool rebuilt = false; // the database was damaged, outdated or foreign, and was rebuilt
        QString error; // the last failure to write the database; empty when none
    };

    PaperIndex(Places places, Options options, QObject *parent = nullptr);
    explicit PaperIndex(Places places, QObject *parent = nullptr);
    // Stops recognition and waits for the threads; what was written stays.
    ~PaperIndex() override;

    // Brings the whole index up to date with the files.
    void scan();
    // The file was finished, fetched, added or changed: the index reads it again. The my papers
    // list file stands for all its papers.
    void noteFile(const QString &path);
    // The file was removed: the index drops it, unless it still is a paper (a document taken out
    // of "我的试题" stays a downloaded one).
    void forgetFile(const QString &path);

    // Waits until everything asked so far is in the index, recognition included; false when the
    // limit passed first. For tools and tests: never call it on a GUI thread.
    bool waitUntilComplete(std::chrono::milliseconds limit);
    Report report() const;

signals:
    // Files read so far of the files the running scan reads.
    void progress(int done, int total);
    // The index changed: results shown may be out of date.
    void changed();
    // Everything asked so far is in the index.
    void completed();

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace search

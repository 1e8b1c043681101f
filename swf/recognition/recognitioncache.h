// Recognition results kept on disk, one file per movie named by the movie's content, so that a
// page is recognized once. A file that is damaged, of another format version or of another
// movie is never trusted: the movie is recognized again and the file rewritten.
#pragma once

#include "swf/recognition/recognized.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace swf::recognition {

// The name of a movie's content: the SHA-256 of its file, in hex.
QString movieKey(const QByteArray &file);

class RecognitionCache {
public:
    // Files go into folder/pagetext/, made when first written.
    explicit RecognitionCache(const QString &folder);

    QString pathOf(const QString &movieKey) const;
    // What was kept for the movie; nothing when there is no file or it cannot be trusted.
    std::optional<MovieRecognition> load(const QString &movieKey) const;
    // Writes the file atomically; throws files::FileError naming it when that fails.
    void save(const QString &movieKey, const MovieRecognition &recognition) const;

private:
    QString m_folder;
};

} // namespace swf::recognition

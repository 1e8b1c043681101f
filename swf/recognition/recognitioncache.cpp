/*
 * Keeps one movie's recognition results in a file named by movieKey under a "pagetext" subfolder.
 * A file holds a magic tag, a format version, the payload as a length-prefixed byte array and the
 * payload's SHA-256, all in one fixed QDataStream version. load returns nothing on any mismatch: a
 * wrong tag, version or checksum, trailing bytes, a different key inside the payload or a count
 * the bytes cannot hold. A damaged or outdated file therefore reads as absent. save rebuilds the
 * whole file and writes it through files::writeFileAtomically.
 */
#include "swf/recognition/recognitioncache.h"

#include "common/files.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QIODevice>

#include <cstring>

namespace swf::recognition {

namespace {

// The first four bytes of every cache file.
constexpr char Magic[4] = {'P', 'M', 'P', 'T'};
// Raised whenever what is kept, or how it is recognized, changes.
constexpr quint32 FormatVersion = 2;
// The stream version is fixed, so the encoding does not follow the running Qt's default.
constexpr auto StreamVersion = QDataStream::Qt_6_0;

// Detects a payload that was changed or cut after it was written.
QByteArray checksumOf(const QByteArray &payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
}

QDataStream &operator<<(QDataStream &out, const PictureChar &c)
{
    // The order here must match operator>> field for field.
    return out << c.text << c.box << c.baseline << c.height;
}

QDataStream &operator>>(QDataStream &in, PictureChar &c)
{
    return in >> c.text >> c.box >> c.baseline >> c.height;
}

QByteArray payloadOf(const QString &key, const MovieRecognition &r)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    // The key goes into the payload, so a file stored under another movie's name fails to load.
    // Each list is preceded by its count, so the parser knows how many entries follow.
    out << key << quint32(r.votes.size());
    for (const auto &[glyph, readings] : r.votes) {
        out << glyph.font << glyph.index << quint32(readings.size());
        for (const auto &[text, tally] : readings)
            out << text << qint32(tally.count) << tally.confidence;
    }
    out << quint32(r.pictureChars.size());
    for (const auto &[frame, chars] : r.pictureChars) {
        out << qint32(frame) << quint32(chars.size());
        for (const PictureChar &c : chars)
            out << c;
    }
    out << quint32(r.readFrames.size());
    for (int frame : r.readFrames)
        out << qint32(frame);
    return payload;
}

// Counts read from the file are trusted only as far as the bytes left could hold them.
bool plausible(quint32 count, const QDataStream &in)
{
    // Every entry takes at least one byte, so a count above the bytes left cannot be right. For
    // example, a count of a billion with 200 bytes left is refused before any loop or resize runs.
    return in.status() == QDataStream::Ok && count <= quint32(in.device()->bytesAvailable());
}

std::optional<MovieRecognition> parsePayload(const QByteArray &payload, const QString &key)
{
    QDataStream in(payload);
    in.setVersion(StreamVersion);
    QString storedKey;
    quint32 glyphs = 0;
    in >> storedKey >> glyphs;
    if (storedKey != key || !plausible(glyphs, in))
        return std::nullopt;
    MovieRecognition r;
    for (quint32 i = 0; i < glyphs; ++i) {
        GlyphKey glyph;
        quint32 readings = 0;
        in >> glyph.font >> glyph.index >> readings;
        if (!plausible(readings, in))
            return std::nullopt;
        for (quint32 k = 0; k < readings; ++k) {
            QString text;
            qint32 count = 0;
            Tally tally;
            in >> text >> count >> tally.confidence;
            tally.count = count;
            // A text that repeats for the same glyph replaces the earlier tally.
            r.votes[glyph][text] = tally;
        }
    }
    quint32 frames = 0;
    in >> frames;
    if (!plausible(frames, in))
        return std::nullopt;
    for (quint32 i = 0; i < frames; ++i) {
        qint32 frame = 0;
        quint32 count = 0;
        in >> frame >> count;
        if (!plausible(count, in))
            return std::nullopt;
        std::vector<PictureChar> &chars = r.pictureChars[frame];
        // This size is bounded by plausible above.
        chars.resize(count);
        for (PictureChar &c : chars)
            in >> c;
    }
    quint32 read = 0;
    in >> read;
    if (!plausible(read, in))
        return std::nullopt;
    for (quint32 i = 0; i < read; ++i) {
        qint32 frame = 0;
        in >> frame;
        r.readFrames.insert(frame);
    }
    // Any failed read or any leftover byte rejects the whole file.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return r;
}

} // namespace

QString movieKey(const QByteArray &file)
{
    // The hex SHA-256 of the movie's bytes is 64 characters. Identical files share a key and so
    // share a cache file.
    return QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
}

RecognitionCache::RecognitionCache(const QString &folder)
    : m_folder(QDir(folder).filePath(QStringLiteral("pagetext")))
{
}

QString RecognitionCache::pathOf(const QString &movieKey) const
{
    return QDir(m_folder).filePath(movieKey + QStringLiteral(".bin"));
}

std::optional<MovieRecognition> RecognitionCache::load(const QString &movieKey) const
{
    const std::optional<std::string> file = files::readFile(pathOf(movieKey));
    if (!file)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromStdString(*file);
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    char magic[sizeof Magic] = {};
    quint32 version = 0;
    QByteArray payload, checksum;
    in.readRawData(magic, sizeof magic);
    in >> version >> payload >> checksum;
    // The checksum is checked before the payload is parsed at all.
    if (in.status() != QDataStream::Ok || !in.atEnd() || std::memcmp(magic, Magic, sizeof Magic) != 0
        || version != FormatVersion || checksum != checksumOf(payload))
        return std::nullopt;
    return parsePayload(payload, movieKey);
}

void RecognitionCache::save(const QString &movieKey, const MovieRecognition &recognition) const
{
    // A folder that cannot be made throws FileError instead of failing silently.
    if (!QDir().mkpath(m_folder))
        throw files::FileError::cannotWrite(m_folder, "cannot make the folder");
    const QByteArray payload = payloadOf(movieKey, recognition);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out.writeRawData(Magic, sizeof Magic);
    out << FormatVersion << payload << checksumOf(payload);
    // The file is replaced as a whole through the files helper.
    files::writeFileAtomically(pathOf(movieKey), std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace swf::recognition

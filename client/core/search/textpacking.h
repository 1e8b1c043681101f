// Page texts as the index stores them: deflated, without zlib's header and check (the database
// checks its own pages), behind their length. One packer keeps its streams for its whole life,
// so that unpacking the texts of a page of results allocates nothing but the texts.
#pragma once

#include <QByteArray>

#include <memory>
#include <string>
#include <string_view>

namespace search {

class TextPacker {
public:
    TextPacker();
    ~TextPacker();
    TextPacker(const TextPacker &) = delete;
    TextPacker &operator=(const TextPacker &) = delete;

    QByteArray pack(std::string_view text); // empty for an empty text
    // Throws std::runtime_error when the bytes are no packed text.
    std::string unpack(const QByteArray &packed);

private:
    struct Streams;
    std::unique_ptr<Streams> m_streams;
};

} // namespace search

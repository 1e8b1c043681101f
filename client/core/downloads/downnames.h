// The texts the download workers derive from addresses and write into list cells.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace downloads {

// Every " " as "%20"; nothing else changes.
std::string EncodeSpace(std::string_view text);
// The address as sent: blanks, control bytes and bytes outside ASCII (GBK names)
// percent-encoded, so the request line is plain ASCII whatever the name holds; a "%" already
// there stays as it is.
std::string requestAddress(std::string_view address);
// The part of a name before its first "."; empty without ".".
std::string baseName(std::string_view name);
// The text after the last "_"; all of it without "_".
std::string afterLastUnderscore(std::string_view name);
// The name the read list records for a paper given by its full name, its address or the path
// of its local copy: AfterLastUnderscore of the BaseName of its last path segment, so a "."
// in a folder or host name never cuts it.
std::string ReadListName(std::string_view reference);

// The progress cell while running: received / total × 100 as "0.0" and "%", rounded half away
// from zero, at most "99.9%" (a document reads "100.0%" only once it is in place); for a
// length the server did not announce (total < 1), the bytes received so far ("1.2 MB").
std::string progressText(std::int64_t received, std::int64_t total);
// The progress cell of a document in place under its save name.
inline const std::string kDoneProgress = "100.0%";
// The elapsed-time cell: "hh:mm:ss" as a time of day, hours modulo 24.
std::string elapsedText(std::chrono::milliseconds elapsed);
// A byte count for people: "512 B", "12.3 KB", "1.2 MB", "3.4 GB".
std::string byteCountText(std::int64_t bytes);

} // namespace downloads

// The names the reader derives from a paper's full name: answer sheets and the answer search.
// The names it shares with the downloads (request addresses, read-list names) are in downnames.h.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <string>
#include <string_view>

namespace reader {

// Drops the size field of a full name: the text after the fifth "_" up to and including the
// sixth. A text with fewer than six "_" stays as it is.
std::string DelSizeField(std::string_view text);

// The SWF name of the answer sheet of a paper: "14" (real paper) or "15" (mock paper) followed by
// the full name without its size field, spaces as "%20", from its third character up to and
// including its first ".", then "swf". Nothing for a full name of another kind.
std::optional<std::string> answerName(std::string_view fullName);

// The address that asks the search service for a paper's answers: searchAddress followed by
// the name (GBK) and " 答案", percent-encoded as UTF-8.
QUrl answerSearchUrl(const std::string &searchAddress, std::string_view name);
// The search service used when the installation names none.
inline const std::string kDefaultAnswerSearch = "https://www.baidu.com/s?wd=";

} // namespace reader

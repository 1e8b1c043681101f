/*
 * Builds the site's base addresses from its host, and takes the file-name part of an address.
 */
#include "formats/siteaddresses.h"

namespace formats {

BaseAddresses BuildBaseAddresses(std::string_view siteHost)
{
    const std::string root = "http://" + std::string(siteHost);
    return {root + "/soft/", root + "/swf/", root + "/doc/", root + "/update/"};
}

std::string LastUrlSegment(std::string_view address)
{
    // Without any "/", rfind gives npos and the whole text is kept.
    const size_t slash = address.rfind('/');
    return std::string(slash == std::string_view::npos ? address : address.substr(slash + 1));
}

} // namespace formats

#include "siteaddresses.h"

namespace formats {

BaseAddresses BuildBaseAddresses(std::string_view siteHost)
{
    const std::string root = "http://" + std::string(siteHost);
    return {root + "/soft/", root + "/swf/", root + "/doc/", root + "/update/"};
}

} // namespace formats

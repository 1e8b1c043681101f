/*
 * Makes a Site from a host, building its base addresses before the host is moved in.
 */
#include "client/core/site.h"

namespace core {

Site Site::fromHost(std::string host)
{
    Site site;
    site.base = formats::BuildBaseAddresses(host);
    site.host = std::move(host);
    return site;
}

} // namespace core

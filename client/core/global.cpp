/*
 * Gives the application's folder as GBK path bytes and builds a Site from a host name.
 */
#include "client/core/global.h"

#include "common/gbk.h"

#include <QCoreApplication>

namespace core {

std::string AppDir()
{
    // The path ends in "/" so file names can be appended directly.
    return gbk::fromPath(QCoreApplication::applicationDirPath()) + "/";
}

Site Site::fromHost(std::string host)
{
    Site site;
    // The addresses are built before host is moved into the site.
    site.base = formats::BuildBaseAddresses(host);
    site.host = std::move(host);
    return site;
}

} // namespace core

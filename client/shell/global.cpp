#include "global.h"

#include "gbk.h"

#include <QCoreApplication>

namespace shell {

std::string AppDir()
{
    return gbk::fromPath(QCoreApplication::applicationDirPath()) + "/";
}

BaseAddresses BuildBaseAddresses(std::string_view siteHost)
{
    const std::string root = "http://" + std::string(siteHost);
    return {root + "/soft/", root + "/swf/", root + "/doc/", root + "/update/"};
}

Site &site()
{
    static Site theSite;
    return theSite;
}

namespace listfiles {
const std::string &AutoRunName()
{
    static const std::string name = gbk::literal("佩姆(Pemra)");
    return name;
}
} // namespace listfiles

} // namespace shell

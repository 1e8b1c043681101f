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
const std::string &MyShitiList()
{
    static const std::string name = "MyShitiList.dat";
    return name;
}
const std::string &DownedList()
{
    static const std::string name = "downedlist.dat";
    return name;
}
const std::string &DownloadingList()
{
    static const std::string name = "downloadingList.dat";
    return name;
}
const std::string &DelList()
{
    static const std::string name = "delList.dat";
    return name;
}
const std::string &DownAllList()
{
    static const std::string name = "downalllist.dat";
    return name;
}
const std::string &ReadList()
{
    static const std::string name = "readList.dat";
    return name;
}
const std::string &AutoRunName()
{
    static const std::string name = gbk::literal("佩姆(Pemra)");
    return name;
}
const std::string &NewWeb()
{
    static const std::string name = "newweb.dat";
    return name;
}
} // namespace listfiles

} // namespace shell

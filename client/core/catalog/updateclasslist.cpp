#include "client/core/catalog/updateclasslist.h"

#include "common/files.h"
#include "common/gbk.h"
#include "common/http.h"
#include "formats/treelistformat.h"

namespace catalog {

namespace {

constexpr std::uint32_t kCategoryFileColumns = 2;

} // namespace

TUpdateClassList::TUpdateClassList(std::string updateBase, std::string appDir)
    : m_updateBase(std::move(updateBase))
    , m_appDir(std::move(appDir))
{
}

void TUpdateClassList::Start(std::string updateBase, std::string appDir)
{
    workers::Start([worker = TUpdateClassList(std::move(updateBase), std::move(appDir))](
                       const workers::StopFlag &stop) mutable { worker.execute(stop); });
}

bool TUpdateClassList::execute(const workers::StopFlag &stop)
{
    std::string body;
    try {
        http::Options options;
        options.cancel = &stop;
        body = http::get(m_updateBase + "PMClass.tmp", options);
    } catch (const http::Error &) {
        return false;
    }
    // A body that is no category file (an error page served as success, a cut transfer) would
    // leave the next start without categories.
    if (!treelist::parse(body, kCategoryFileColumns).document)
        return false;
    try {
        files::writeFileAtomically(gbk::toPath(m_appDir + "PMClass.tmp"), body);
        files::writeFileAtomically(gbk::toPath(m_appDir + "PMClass.pmk"), body);
    } catch (const files::FileError &) {
        return false;
    }
    return true;
}

} // namespace catalog

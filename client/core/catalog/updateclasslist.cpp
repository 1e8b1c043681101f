#include "client/core/catalog/updateclasslist.h"

#include "common/files.h"
#include "common/gbk.h"
#include "common/http.h"
#include "formats/treelistformat.h"

namespace catalog {

namespace {

constexpr std::uint32_t kCategoryFileColumns = 2;

} // namespace

TUpdateClassList::TUpdateClassList(std::string updateBase, core::Installation installation)
    : m_updateBase(std::move(updateBase))
    , m_installation(std::move(installation))
{
}

bool TUpdateClassList::execute(const std::atomic_bool &cancel)
{
    std::string body;
    try {
        http::Options options;
        options.cancel = &cancel;
        body = http::get(m_updateBase + "PMClass.tmp", options);
    } catch (const http::Error &) {
        return false;
    }
    // A body that is no category file (an error page served as success, a cut transfer) would
    // leave the next start without categories.
    if (!treelist::parse(body, kCategoryFileColumns).document)
        return false;
    try {
        files::writeFileAtomically(m_installation.categoryDownloadFile(), body);
        files::writeFileAtomically(m_installation.categoryFile(), body);
    } catch (const files::FileError &) {
        return false;
    }
    return true;
}

} // namespace catalog

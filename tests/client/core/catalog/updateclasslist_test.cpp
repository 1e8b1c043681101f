/*
 * Checks that TUpdateClassList replaces PMClass.pmk only when the downloaded file is a complete
 * two-column category file served with status 200. Each case starts a test site over its own
 * folder and an installation holding an old category file, then runs the worker once. The test
 * then compares both files: the old file must survive any bad download, and PMClass.tmp is kept
 * only after a replacement.
 */
#include "client/core/catalog/updateclasslist.h"
#include "common/files.h"
#include "common/gbk.h"
#include "site/testsite.h"
#include "tests/support/sitefiles.h"
#include "tests/support/waiting.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(TUpdateClassList, OnlyAValidCategoryFileReplacesTheOldOne)
{
    const std::string oldFile = CategoryFileBytes("旧分类", 2);
    const std::string newFile = CategoryFileBytes("新分类", 2);
    const struct {
        const char *what;
        std::string served; // empty: not served
        int status;
        bool replaced;
    } cases[] = {
        {"valid file", newFile, 200, true},
        {"error page sent as success", "<html>busy</html>", 200, false},
        {"file cut short", newFile.substr(0, newFile.size() / 2), 200, false},
        {"three columns", CategoryFileBytes("x", 3), 200, false},
        {"not found", "", 404, false},
        {"server error", newFile, 500, false},
    };
    for (const auto &c : cases) {
        QTemporaryDir siteDir;
        // In the "not found" case nothing is put on the site, so the path really is missing.
        if (!c.served.empty())
            Put(siteDir.path(), "update/PMClass.tmp", c.served);
        testsite::TestSite site(siteDir.path());
        // A failure status takes precedence over a served file, so the "server error" case sends
        // status 500 even though a valid file is in place.
        if (c.status != 200)
            site.failWith("/update/PMClass.tmp", c.status);
        QTemporaryDir app;
        files::writeFileAtomically(app.filePath("PMClass.pmk"), oldFile);
        catalog::TUpdateClassList worker(
            "http://" + site.host() + "/update/", core::Installation::portable(app.path()));
        EXPECT_EQ(worker.execute(std::atomic_bool {false}), c.replaced) << c.what;
        EXPECT_EQ(files::readFile(app.filePath("PMClass.pmk")), c.replaced ? newFile : oldFile) << c.what;
        // A rejected download must leave no PMClass.tmp behind; an accepted one keeps it equal to
        // the new file.
        EXPECT_EQ(files::readFile(app.filePath("PMClass.tmp")), c.replaced ? std::optional(newFile) : std::nullopt)
            << c.what;
    }
}

#include "client/core/site.h"

#include <gtest/gtest.h>

TEST(Site, BaseAddressesKeepTheHostAsGiven)
{
    const core::Site site = core::Site::fromHost("127.0.0.1:8080");
    EXPECT_EQ(site.host, "127.0.0.1:8080");
    EXPECT_TRUE(site.reachable());
    EXPECT_EQ(site.base.soft, "http://127.0.0.1:8080/soft/");
    EXPECT_EQ(site.base.swf, "http://127.0.0.1:8080/swf/");
    EXPECT_EQ(site.base.doc, "http://127.0.0.1:8080/doc/");
    EXPECT_EQ(site.base.update, "http://127.0.0.1:8080/update/");
    EXPECT_FALSE(core::Site::fromHost("").reachable());
    // An empty host is unreachable, yet it still gives addresses, with nothing between the
    // slashes.
    EXPECT_EQ(formats::BuildBaseAddresses("").soft, "http:///soft/");
}

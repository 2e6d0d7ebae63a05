#include "modules/grades/sync.hpp"

#include <gmock/gmock.h>

#include "support/test_app.hpp"

namespace kova::grades {
namespace {

TEST(SyncIngest, APageFindsTheServerBusyWhileItReadsAsManyAsItLetsItself) {
    const TestApp test;
    const std::string token = "0f8b3c52-6a1e-4c2d-9b7a-3e5f0a1d2c4b";
    keep_sync_token(test.app, token);
    const SyncIngest posted{.token = token, .grades_html = "<table></table>"};

    {
        const auto first = test.app.posted_page_reads.try_pass();
        const auto second = test.app.posted_page_reads.try_pass();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(ingest_sync(test.app, posted), IngestOutcome::busy);
        EXPECT_FALSE(synced_report(test.app, token));
        EXPECT_EQ(ingest_sync(test.app, {.token = token, .name = "Camille"}), IngestOutcome::stored)
            << "a post without a page reads nothing";
    }
    EXPECT_EQ(ingest_sync(test.app, posted), IngestOutcome::stored);
    EXPECT_TRUE(synced_report(test.app, token));
}

}  // namespace
}  // namespace kova::grades

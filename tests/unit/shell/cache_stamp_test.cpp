#include "cache_stamp.hpp"

#include <chrono>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "support/temporary_folder.hpp"

namespace kova::shell {
namespace {

namespace fs = std::filesystem;

/// A program and the folder that it serves.
struct Build {
    Build() {
        fs::create_directories(served / "icons");
        write(program, "program");
        write(served / "style.css", "body {}");
        write(served / "icons/icon.svg", "<svg/>");
    }

    static void write(const fs::path& path, std::string_view content) {
        ASSERT_TRUE(files::replace(path, content, files::owner_only)) << path;
    }

    [[nodiscard]] std::string fingerprint() const { return build_fingerprint({program, served}); }

    TemporaryFolder folder;
    fs::path program = folder.path() / "kova";
    fs::path served = folder.path() / "static";
};

TEST(CacheStamp, TheFingerprintChangesWithTheProgramOrAnyServedFile) {
    const std::pair<std::string_view, std::function<void(Build&)>> changes[] = {
        {"program rebuilt", [](Build& b) { Build::write(b.program, "program, rebuilt"); }},
        {"file changed", [](Build& b) { Build::write(b.served / "style.css", "body { margin: 0 }"); }},
        {"file below a folder changed", [](Build& b) { Build::write(b.served / "icons/icon.svg", "<svg></svg>"); }},
        {"file replaced by one of the same size",
         [](Build& b) {
             const fs::path file = b.served / "style.css";
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
         }},
        {"file added", [](Build& b) { Build::write(b.served / "new.js", ""); }},
        {"file removed", [](Build& b) { fs::remove(b.served / "icons/icon.svg"); }},
        {"program missing", [](Build& b) { fs::remove(b.program); }},
    };
    for (const auto& [change, make] : changes) {
        Build build;
        const std::string before = build.fingerprint();
        EXPECT_EQ(build.fingerprint(), before) << "unchanged, before: " << change;
        make(build);
        EXPECT_NE(build.fingerprint(), before) << change;
    }
}

TEST(CacheStamp, TheCacheIsCurrentOnlyOnceThisBuildHasBeenNoted) {
    Build build;
    const CacheStamp stamp{.file = build.folder.path() / "build", .build = build.fingerprint()};
    EXPECT_FALSE(cache_is_current(stamp));

    mark_cache_current(stamp);
    EXPECT_TRUE(cache_is_current(stamp));

    Build::write(build.served / "style.css", "body { margin: 0 }");
    const CacheStamp next{.file = stamp.file, .build = build.fingerprint()};
    EXPECT_FALSE(cache_is_current(next));
    mark_cache_current(next);
    EXPECT_TRUE(cache_is_current(next));
    EXPECT_FALSE(cache_is_current(stamp));
}

TEST(CacheStamp, ANoteThatCannotBeWrittenLeavesTheCacheToBeCleared) {
    Build build;
    // A folder stands where the note would go.
    const CacheStamp stamp{.file = build.served, .build = build.fingerprint()};
    mark_cache_current(stamp);
    EXPECT_FALSE(cache_is_current(stamp));
}

}  // namespace
}  // namespace kova::shell

/*
 * Checks that replacing a file is all or nothing: readers see one writer's whole content, and a
 * failure leaves no temporary twin in the folder. The twin is recognised by its name alone.
 */
#include "platform/files.hpp"

#include <gmock/gmock.h>

#include "platform/tasks.hpp"
#include "support/temporary_folder.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

TEST(Files, ReadersNeverSeeAMixOfConcurrentWriters) {
    const TemporaryFolder folder;
    const auto path = folder.path() / "new" / "file.bin";
    parallel_for(16, 4, [&](std::size_t writer) {
        constexpr std::size_t size = 100'000;
        ASSERT_TRUE(files::replace(path, std::string(size, static_cast<char>(writer)), files::owner_only));
        const auto content = files::read(path).value();
        // Any writer may have been the last, so the first byte tells whose content this should be,
        // and all the others must match it.
        EXPECT_TRUE(content == std::string(size, content.at(0)));
    });
    EXPECT_EQ(fs::status(path).permissions(), files::owner_only);
    // The missing folder "new" was made on the way, and no twin of the sixteen writes is left.
    EXPECT_THAT(folder.names(), ElementsAre("new", "new/file.bin"));
}

TEST(Files, AFailureIsReportedAndLeavesNothingBehind) {
    const TemporaryFolder folder;
    // A folder stands where the file should go, so the replacement cannot be completed.
    fs::create_directory(folder.path() / "taken");
    EXPECT_FALSE(files::replace(folder.path() / "taken", "text", files::owner_only));
    EXPECT_THAT(folder.names(), ElementsAre("taken"));
    EXPECT_FALSE(files::read(folder.path() / "taken"));
    EXPECT_EQ(files::read(folder.path() / "absent").error(), std::errc::no_such_file_or_directory);
}

TEST(Files, TheTwinOfAReplacementIsKnownByItsName) {
    // A twin's name ends in a dot, 32 hex digits of either case and ".tmp"; what stands before the
    // dot may be empty. The refused names lack the dot, have 31 digits, hold a "g", or end
    // otherwise.
    const std::pair<std::string_view, bool> names[] = {{"a.0123456789abcdef0123456789ABCDEF.tmp", true},
                                                       {".0123456789abcdef0123456789abcdef.tmp", true},
                                                       {"a0123456789abcdef0123456789abcdef.tmp", false},
                                                       {"a.0123456789abcdef0123456789abcde.tmp", false},
                                                       {"a.0123456789abcdef0123456789abcdeg.tmp", false},
                                                       {"a.0123456789abcdef0123456789abcdef.sealed", false},
                                                       {"notes.tmp", false}};
    for (auto [name, twin] : names) EXPECT_EQ(files::is_unfinished_replacement(name), twin) << name;
}

}  // namespace
}  // namespace kova

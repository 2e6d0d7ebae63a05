#include "platform/process.hpp"

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include "platform/descriptor.hpp"

namespace kova::process {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path shell = "/bin/sh";

std::expected<Finished, ChildFailure> sh(const std::string& script, std::string_view input = "",
                                         std::size_t max_output = 1024) {
    return run(shell, {"-c", script}, input, 10s, max_output);
}

TEST(ChildProcess, FeedsItsInputAndCollectsItsOutput) {
    const auto echoed = sh("cat; echo done >&2; exit 3", "some bytes");
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->output, "some bytes");
    EXPECT_EQ(echoed->exit_code, 3);

    // A child that reads nothing of a large input still ends well.
    const auto deaf = sh("echo no", std::string(4 * 1024 * 1024, 'x'));
    ASSERT_TRUE(deaf);
    EXPECT_EQ(deaf->output, "no\n");
}

TEST(ChildProcess, GetsNoneOfTheParentsFiles) {
    const Descriptor inheritable(::dup(STDOUT_FILENO));
    const auto seen = sh(fmt::format("test -e /proc/self/fd/{} && echo open || echo closed", inheritable.get()));
    EXPECT_EQ(seen->output, "closed\n");
}

TEST(ChildProcess, IsKilledWhenItRunsTooLongOrSaysTooMuch) {
    EXPECT_EQ(run(shell, {"-c", "sleep 30"}, "", 100ms, 10).error(), ChildFailure::timed_out);
    EXPECT_EQ(run(shell, {"-c", "exec 1>&-; sleep 30"}, "", 100ms, 10).error(), ChildFailure::timed_out);
    EXPECT_EQ(sh("yes", "", 100'000).error(), ChildFailure::output_too_large);
    EXPECT_EQ(sh("printf 12345", "", 5)->output, "12345");
    EXPECT_EQ(run("/no/such/program", {}, "", 1s, 10).error(), ChildFailure::not_started);
}

}  // namespace
}  // namespace kova::process

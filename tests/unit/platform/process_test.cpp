#include "platform/process.hpp"

#include <csignal>
#include <fstream>
#include <string>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include "platform/descriptor.hpp"
#include "support/captured_log.hpp"
#include "support/children.hpp"
#include "support/temporary_folder.hpp"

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

// A request of these tests is its length in eight bytes and a newline; an answer is 8 in eight bytes, then the
// child's process id in eight digits. The children run the shell's builtins alone, so that each is one process: a
// command that one of them started would share its socket, and could take a request meant for it after it has gone.
constexpr std::string_view request = "\n";
constexpr std::string_view take_request = "read -r request";
constexpr std::string_view answer_with_id = R"(printf '\010\000\000\000\000\000\000\000%08d' $$)";

ChildPool::Settings shell_children(std::string script, std::chrono::seconds idle_lifetime = 1h) {
    return {
        .name = "test child", .program = shell, .arguments = {"-c", std::move(script)}, .idle_lifetime = idle_lifetime};
}

/// Children that answer every request with their process id.
ChildPool::Settings answering_their_id(std::chrono::seconds idle_lifetime = 1h) {
    return shell_children(fmt::format("while {}; do {}; done", take_request, answer_with_id), idle_lifetime);
}

std::expected<pid_t, ExchangeFailure> ask(ChildPool& pool) {
    const auto answer = pool.exchange(request, 8, 60s);
    if (!answer) return std::unexpected(answer.error());
    return std::stoi(*answer);
}

TEST(ChildPool, EndsAChildThatWasIdleForLongerThanItsLifetime) {
    for (const auto& [lifetime, kept] : {std::pair{0s, false}, {1h, true}}) {
        ChildPool pool(answering_their_id(lifetime));
        const pid_t first = ask(pool).value();
        EXPECT_EQ(ask(pool) == first, kept) << lifetime;
        // Ended and reaped, or still there to be asked.
        EXPECT_EQ(::kill(first, 0) == 0, kept) << lifetime;
    }
}

TEST(ChildPool, GivesTheRequestToALiveChildWhenAnIdleOneHasEnded) {
    const TemporaryFolder folder;
    const auto holders = folder.path() / "holders";
    // These children start a command that keeps their socket open after they have gone: only the kernel can tell
    // their end.
    const auto holding_its_socket = shell_children(fmt::format("sleep 600 & echo $! >> '{}'; while {}; do {}; done",
                                                               holders.string(), take_request, answer_with_id));
    for (const auto& children : {answering_their_id(), holding_its_socket}) {
        ChildPool pool(children);
        const pid_t first = ask(pool).value();
        kill_and_await(first);

        const CapturedLog log;
        const auto second = ask(pool);
        EXPECT_TRUE(second && *second != first) << children.arguments.back();
        EXPECT_THAT(log.text(), testing::HasSubstr(R"(child ended while idle child="test child" signal=9)"));
    }
    std::ifstream started(holders);
    for (pid_t holder = 0; started >> holder;) ::kill(holder, SIGKILL);
}

TEST(ChildPool, HandsNoOtherChildTheRequestThatEndedOne) {
    const TemporaryFolder folder;
    const auto started = folder.path() / "started";
    // Answers once, then dies on the next request, as a child does that a request takes past its limits.
    ChildPool pool(shell_children(fmt::format("echo $$ >> '{}'; {}; {}; {}; kill -9 $$", started.string(), take_request,
                                              answer_with_id, take_request)));
    const auto children_started = [&] {
        std::ifstream lines(started);
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);) ++count;
        return count;
    };
    ASSERT_TRUE(ask(pool));

    const auto failed = ask(pool);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ChildFailure::ended);
    EXPECT_EQ(failed.error().signal, SIGKILL);
    EXPECT_EQ(children_started(), 1);
    ASSERT_TRUE(ask(pool)) << "the next request goes to a fresh child";
    EXPECT_EQ(children_started(), 2);
}

}  // namespace
}  // namespace kova::process

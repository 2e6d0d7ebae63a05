#include "modules/grades/sync.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "support/test_app.hpp"

namespace kova::grades {
namespace {

using namespace std::chrono_literals;

const std::string token = "0f8b3c52-6a1e-4c2d-9b7a-3e5f0a1d2c4b";

/// The processes that this one has started and that run now.
std::set<std::string> own_children() {
    std::set<std::string> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream listed(task.path() / "children");
        for (std::string pid; listed >> pid;) children.insert(pid);
    }
    return children;
}

/// How many bytes the process may map at most; the greatest number when it has no limit, or has ended.
std::uint64_t address_space_limit(const std::string& pid) {
    constexpr std::string_view name = "Max address space";
    std::ifstream limits(fmt::format("/proc/{}/limits", pid));
    for (std::string line; std::getline(limits, line);) {
        if (!line.starts_with(name)) continue;
        std::uint64_t bytes = 0;
        if (std::istringstream(line.substr(name.size())) >> bytes) return bytes;
    }
    return std::numeric_limits<std::uint64_t>::max();
}

TEST(SyncIngest, APageFindsTheServerBusyWhileItReadsAsManyAsItLetsItself) {
    const TestApp test;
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

// A parser that a page crashes, or that takes all the memory there is, must take only a child down with it.
TEST(SyncIngest, APostedPageIsReadInAChildThatMayTakeOnlySoMuchMemory) {
    const TestApp test;
    keep_sync_token(test.app, token);
    // Ten thousand units, which the child takes a moment to read.
    std::string rows;
    for (int unit = 0; unit < 10'000; ++unit) {
        rows += fmt::format(R"(<tr><td class="a136c">Evaluation U{} - Unité</td></tr>)", unit);
        rows += R"(<tr><td class="a145c">Examen<td>1<td class="a153c">2<td class="a157c">12</td></tr>)";
    }
    const SyncIngest posted{.token = token, .grades_html = fmt::format("<table>{}</table>", rows)};

    const auto before = own_children();
    std::atomic<bool> reading = true;
    auto outcome = std::async(std::launch::async, [&] {
        const auto read = ingest_sync(test.app, posted);
        reading = false;
        return read;
    });
    bool seen = false;
    bool limited = false;
    while (reading) {
        for (const std::string& child : own_children()) {
            if (before.contains(child)) continue;
            seen = true;
            // Until it has set its limits, the child has those of this process.
            limited = limited || address_space_limit(child) < address_space_limit("self");
        }
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(outcome.get(), IngestOutcome::stored);
    EXPECT_TRUE(seen) << "read by the server itself";
    EXPECT_TRUE(limited) << "read by a child that may map all it likes";
    const auto report = synced_report(test.app, token);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->ues.size(), 10'000U);
}

}  // namespace
}  // namespace kova::grades

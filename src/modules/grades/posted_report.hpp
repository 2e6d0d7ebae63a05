#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "records/grades.hpp"

/// A grade report that anybody may post is read in a child process of this program, which parses it in place. The
/// child refuses a page of over 6 MiB before parsing it, and is killed once it has spent its processor time or mapped
/// 512 MiB more than it started with, whatever it is doing then. A report of more than 200 units or 128 KiB of JSON is
/// refused as no student's.
namespace kova::grades {

/// The argument that makes this program the child, followed by its processor time in milliseconds.
constexpr std::string_view read_posted_report_argument = "--read-grade-report";

/// The child's allowance: 2.5 s in a release build, where the largest report that a student can post takes half a
/// second. A sanitized build does the same work up to ten times slower, and is allowed as much more, so that every
/// build reads or refuses a page alike.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::chrono::milliseconds posted_report_processor_time{25'000};
#else
constexpr std::chrono::milliseconds posted_report_processor_time{2'500};
#endif

enum class PostedReportFailure : std::uint8_t {
    /// The page was refused, or took the child past its limits.
    unreadable,
    /// The report holds more than any student's.
    too_large,
    /// The child could not be started or waited for: the page is not to blame.
    not_read,
};

/// The report that `page` holds, with the built-in credits, read in a child given `processor_time`. Any thread may
/// call.
[[nodiscard]] std::expected<GradesReport, PostedReportFailure> read_posted_report(
    std::string_view page, std::chrono::milliseconds processor_time = posted_report_processor_time);

/// The child's whole life: the page on standard input, the report's JSON on standard output. `arguments` are those
/// that follow `read_posted_report_argument`. Returns the exit code.
[[nodiscard]] int run_read_posted_report(std::span<const char* const> arguments);

}  // namespace kova::grades

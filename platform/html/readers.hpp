#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/html/tree.hpp"
#include "platform/process.hpp"

/// The pages of the school are hostile input: a few kilobytes of markup can be contrived to keep the parser busy for
/// minutes, or to fill the memory. So they are parsed in long-lived children of this program, each held to a processor
/// time per page and to a memory limit by the kernel, whatever the markup; the server only lays out their answer.
namespace kova::html {

/// The argument that makes this program a reader, followed by its processor time per page in milliseconds and the
/// memory that it may grow by, in bytes.
inline constexpr std::string_view page_reader_argument = "--read-pages";

/// A page of the school parses in well under a second, and the costliest that a student can post (a grade report of
/// 5 MB nested 2,000 deep) in half of one. A sanitized build does the same work up to ten times slower, and is allowed
/// as much more, so that every build reads or refuses a page alike.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::milliseconds page_processor_time{30'000};
// The address sanitizer holds on to freed memory for a while, across pages.
inline constexpr std::size_t reader_memory_growth = std::size_t{2} << 30;
#else
inline constexpr std::chrono::milliseconds page_processor_time{3'000};
inline constexpr std::size_t reader_memory_growth = std::size_t{512} << 20;
#endif

struct ReaderLimits {
    std::chrono::milliseconds processor_time = page_processor_time;
    std::size_t memory_growth = reader_memory_growth;
};

/// Readers of one set of limits, as many as `max_children` at once. Any thread may read.
class PageReaders {
public:
    explicit PageReaders(ReaderLimits limits, std::size_t max_children);

    /// The tree of `page`, read by an idle reader, or by a new one, or else by the first to be free. A reader that
    /// ran out of time or memory, or failed in any way, is replaced by a fresh one for the next page; one that ended
    /// while it waited is replaced before it is given the page.
    [[nodiscard]] ReadTree read(std::string_view page, Context context);

private:
    ReaderLimits limits_;
    process::ChildPool children_;
};

/// The tree of `page`: parsed here when this process is bounded (see `read_pages_in_this_bounded_process`) or when
/// the text holds no tag at all, which costs the parser no more than reading it; otherwise read by the readers of the
/// default limits. A refusal is logged once for each `reader` (a short name for the kind of page) and reason.
[[nodiscard]] ReadTree read_page(std::string_view page, Context context, std::string_view reader);

/// What a reader answers for a page of `page_bytes` that it has read, or refused as too deep.
[[nodiscard]] std::string answer_for(const ReadTree& read, std::size_t page_bytes);

/// The tree that a reader's answer holds, pointing into the answer itself, or its refusal; `unreadable` for anything
/// that is not such an answer.
[[nodiscard]] ReadTree tree_from(std::string answer);

/// The reader's whole life: pages on standard input until it ends, a tree for each on standard output. `arguments`
/// are those that follow `page_reader_argument`. Returns the exit code.
[[nodiscard]] int run_page_reader(std::span<const char* const> arguments);

}  // namespace kova::html

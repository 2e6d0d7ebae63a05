#include "platform/html/readers.hpp"

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <malloc.h>

#include "platform/log.hpp"
#include "platform/tasks.hpp"

namespace kova::html {
namespace {

using namespace std::chrono_literals;

constexpr log::Target logger{"kova::platform::html"};

// Twice what the HTTP client takes from the school.
constexpr std::size_t max_page_bytes = std::size_t{64} << 20;
// A reader that cannot allocate has reached its memory limit.
constexpr int out_of_memory_exit = 3;
// A reader keeps some tens of megabytes while it waits; one that has not been needed for this long ends.
constexpr auto reader_idle_lifetime = 60s;

std::atomic<bool> this_process_is_bounded{false};

enum class Verdict : std::uint8_t { read, too_deep };

/// The answer of a reader: its verdict, then for a tree its nodes in order, each with its text and attributes. Every
/// number takes four bytes in this machine's order, and every text is its length and its bytes, so that the tree
/// laid out from it can point into it.
class AnswerWriter {
public:
    explicit AnswerWriter(std::size_t expected_bytes) { bytes_.reserve(expected_bytes); }

    void verdict(Verdict verdict) { bytes_.push_back(static_cast<char>(verdict)); }
    void flag(bool value) { bytes_.push_back(value ? '\1' : '\0'); }
    void number(std::size_t value) {
        const auto narrow = static_cast<std::uint32_t>(value);
        bytes_.append(reinterpret_cast<const char*>(&narrow), sizeof narrow);
    }
    void text(std::string_view text) {
        number(text.size());
        bytes_.append(text);
    }

    [[nodiscard]] std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

}  // namespace

std::string answer_for(const ReadTree& read, std::size_t page_bytes) {
    constexpr std::size_t bytes_per_node = 24;
    AnswerWriter answer(read ? page_bytes + (*read)->nodes.size() * bytes_per_node : 1);
    if (!read) {
        answer.verdict(Verdict::too_deep);
        return answer.take();
    }
    const Tree& tree = **read;
    std::size_t attribute_count = 0;
    for (const Node& node : tree.nodes) attribute_count += node.attributes.size();
    answer.verdict(Verdict::read);
    answer.number(tree.nodes.size());
    answer.number(attribute_count);
    for (const Node& node : tree.nodes) {
        answer.flag(node.is_element);
        answer.number(node.descendant_count);
        answer.number(node.parent_distance);
        answer.text(node.content);
        if (!node.is_element) continue;
        answer.number(node.attributes.size());
        for (const auto& [name, value] : node.attributes) {
            answer.text(name);
            answer.text(value);
        }
    }
    return answer.take();
}

namespace {

/// Reads an answer, checking every length and count against what is left of it.
class AnswerReader {
public:
    explicit AnswerReader(std::string_view bytes) : rest_(bytes) {}

    [[nodiscard]] std::optional<std::uint8_t> byte() {
        if (rest_.empty()) return std::nullopt;
        const auto value = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return value;
    }
    [[nodiscard]] std::optional<std::uint32_t> number() {
        std::uint32_t value = 0;
        if (rest_.size() < sizeof value) return std::nullopt;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return value;
    }
    [[nodiscard]] std::optional<std::string_view> text() {
        const auto size = number();
        if (!size || *size > rest_.size()) return std::nullopt;
        const std::string_view text = rest_.substr(0, *size);
        rest_.remove_prefix(*size);
        return text;
    }
    [[nodiscard]] std::size_t left() const { return rest_.size(); }

private:
    std::string_view rest_;
};

/// Whether a node may stand at `index`, below the parent it names, with as many nodes below it as it says: what the
/// walks of `Element` rely on to stay within the tree.
bool fits(const std::vector<Node>& nodes, std::size_t index, std::size_t count, const Node& node) {
    if (node.descendant_count > count - index - 1 || (!node.is_element && node.descendant_count != 0)) return false;
    if (index == 0) return node.is_element && node.parent_distance == 0 && node.descendant_count == count - 1;
    if (node.parent_distance == 0 || node.parent_distance > index) return false;
    const std::size_t parent = index - node.parent_distance;
    return nodes[parent].is_element && index + node.descendant_count <= parent + nodes[parent].descendant_count;
}

}  // namespace

ReadTree tree_from(std::string answer) {
    // The smallest node takes a flag and three numbers, and the smallest attribute two numbers.
    constexpr std::size_t least_node_bytes = 13;
    constexpr std::size_t least_attribute_bytes = 8;

    auto tree = std::make_shared<Tree>();
    tree->received = std::move(answer);
    AnswerReader in(tree->received);
    const auto verdict = in.byte();
    if (verdict == std::to_underlying(Verdict::too_deep) && in.left() == 0) return std::unexpected(Refusal::too_deep);
    const auto node_count = in.number();
    const auto attribute_count = in.number();
    if (verdict != std::to_underlying(Verdict::read) || !node_count || !attribute_count || *node_count == 0 ||
        *node_count > in.left() / least_node_bytes || *attribute_count > in.left() / least_attribute_bytes) {
        return std::unexpected(Refusal::unreadable);
    }

    std::vector<Node>& nodes = tree->nodes;
    std::vector<Attribute>& attributes = tree->received_attributes;
    nodes.reserve(*node_count);
    // Nodes point into it, so it must never grow past what was reserved.
    attributes.reserve(*attribute_count);
    std::vector<std::uint32_t> depths(*node_count);
    for (std::size_t index = 0; index < *node_count; ++index) {
        Node node;
        const auto is_element = in.byte();
        const auto descendant_count = in.number();
        const auto parent_distance = in.number();
        const auto content = in.text();
        if (!is_element || *is_element > 1 || !descendant_count || !parent_distance || !content) break;
        node.is_element = *is_element == 1;
        node.descendant_count = *descendant_count;
        node.parent_distance = *parent_distance;
        node.content = *content;
        if (!fits(nodes, index, *node_count, node)) break;
        if (node.is_element) {
            depths[index] = index == 0 ? 1 : depths[index - node.parent_distance] + 1;
            tree->depth = std::max<std::size_t>(tree->depth, depths[index]);
            const auto count = in.number();
            if (!count || *count > *attribute_count - attributes.size()) break;
            const std::size_t first = attributes.size();
            for (std::uint32_t taken = 0; taken < *count; ++taken) {
                const auto name = in.text();
                const auto value = in.text();
                if (!name || !value) break;
                attributes.push_back({*name, *value});
            }
            if (attributes.size() != first + *count) break;
            node.attributes = std::span(attributes).subspan(first, *count);
        }
        nodes.push_back(node);
    }
    if (nodes.size() != *node_count || attributes.size() != *attribute_count || in.left() != 0 ||
        tree->depth > max_depth) {
        return std::unexpected(Refusal::unreadable);
    }
    return tree;
}

namespace {

Refusal refusal_for(const process::ExchangeFailure& failure) {
    switch (failure.kind) {
        case process::ChildFailure::not_started: return Refusal::no_reader;
        case process::ChildFailure::output_too_large: return Refusal::too_costly;
        case process::ChildFailure::ended:
            // Its processor alarm, or its allocator's refusal.
            return failure.signal == SIGKILL || failure.exit_code == out_of_memory_exit ? Refusal::too_costly
                                                                                        : Refusal::unreadable;
        case process::ChildFailure::timed_out:
        case process::ChildFailure::wait_failed: return Refusal::unreadable;
    }
    return Refusal::unreadable;
}

std::optional<std::size_t> number_in(std::string_view text) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number == 0) return std::nullopt;
    return number;
}

/// A reader parses one page after another. Memory that stays mapped from one to the next spares each the faults of
/// fresh pages, which cost about as much as the parse itself; the memory limit holds all the same.
void keep_memory_between_pages() {
    constexpr int largest_block_from_the_heap = 32 << 20;
    constexpr int free_memory_kept = 32 << 20;
    ::mallopt(M_MMAP_THRESHOLD, largest_block_from_the_heap);
    ::mallopt(M_TRIM_THRESHOLD, free_memory_kept);
}

PageReaders& default_readers() {
    // Never destroyed: a thread may still be reading when the program ends, and the readers end with it anyway.
    static PageReaders* const readers = new PageReaders({}, core_count());
    return *readers;
}

/// Tells an operator which kind of page was refused and why, once for each: the same page keeps coming back.
void log_refusal(std::string_view reader, Refusal refusal, std::size_t page_bytes) {
    static std::mutex mutex;
    // Readers are places in the code, so this stays small.
    static std::set<std::pair<std::string, Refusal>, std::less<>> logged;
    {
        const std::scoped_lock lock(mutex);
        if (!logged.emplace(std::string(reader), refusal).second) return;
    }
    logger.warn("html: page not read", {{"reader", reader}, {"reason", name_of(refusal)}, {"bytes", page_bytes}});
}

}  // namespace

PageReaders::PageReaders(ReaderLimits limits, std::size_t max_children)
    : limits_(limits),
      children_({.name = "page reader",
                 .program = process::own_executable().value_or(std::filesystem::path()),
                 .arguments = {std::string(page_reader_argument), std::to_string(limits.processor_time.count()),
                               std::to_string(limits.memory_growth)},
                 .max_children = max_children,
                 .idle_lifetime = reader_idle_lifetime}) {}

ReadTree PageReaders::read(std::string_view page, Context context) {
    // Only a machine stalled for far longer than the reader's processor time could reach this.
    const auto wall_limit = std::max<std::chrono::milliseconds>(120s, 4 * limits_.processor_time);
    if (page.size() > max_page_bytes) return std::unexpected(Refusal::too_costly);
    std::string request;
    request.reserve(page.size() + 1);
    request.push_back(static_cast<char>(context));
    request.append(page);
    // The reader cannot hold a larger tree than its memory.
    auto answer = children_.exchange(request, limits_.memory_growth, wall_limit);
    if (!answer) return std::unexpected(refusal_for(answer.error()));
    return tree_from(std::move(*answer));
}

ReadTree read_page(std::string_view page, Context context, std::string_view reader) {
    if (this_process_is_bounded.load(std::memory_order_relaxed) || !page.contains('<')) {
        return parse_here(page, context);
    }
    auto tree = default_readers().read(page, context);
    if (!tree) log_refusal(reader, tree.error(), page.size());
    return tree;
}

void read_pages_in_this_bounded_process() {
    this_process_is_bounded.store(true, std::memory_order_relaxed);
}

int run_page_reader(std::span<const char* const> arguments) {
    std::set_new_handler([] { std::_Exit(out_of_memory_exit); });
    const auto milliseconds = arguments.size() == 2 ? number_in(arguments[0]) : std::nullopt;
    const auto memory_growth = arguments.size() == 2 ? number_in(arguments[1]) : std::nullopt;
    if (!milliseconds || !memory_growth || !process::limit_memory_growth(*memory_growth)) return EXIT_FAILURE;
    auto alarm = process::ProcessorAlarm::create();
    if (!alarm) return EXIT_FAILURE;
    const std::chrono::milliseconds processor_time(*milliseconds);
    keep_memory_between_pages();

    // The parent has gone when its end of standard input closes.
    while (const auto request = process::read_request(max_page_bytes + 1)) {
        const auto context_byte = request->empty() ? 0xff : static_cast<unsigned char>(request->front());
        if (context_byte > std::to_underlying(Context::body)) return EXIT_FAILURE;
        const auto context = static_cast<Context>(context_byte);
        const std::string_view page = std::string_view(*request).substr(1);
        if (!alarm->arm(processor_time)) return EXIT_FAILURE;
        const std::string answer = answer_for(parse_here(page, context), page.size());
        if (!alarm->disarm() || !process::write_answer(answer)) return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

}  // namespace kova::html

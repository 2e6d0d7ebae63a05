#pragma once

#include <cstddef>
#include <string_view>

namespace kova {

/// Looks into every block that goes back to the heap through `operator delete`, on any thread, for as long as it
/// lives, and counts those that still hold `needle`. One watch at a time; the needle is copied, and is at most 63
/// bytes.
///
/// The test program replaces the global `operator new` and `operator delete` for this, so that whatever the program
/// frees is seen, the standard library's own strings and vectors included. Each new block is poisoned first, so only
/// what was written into a block since it was handed out can be found in it.
class FreedBlockWatch {
public:
    explicit FreedBlockWatch(std::string_view needle);
    ~FreedBlockWatch();
    FreedBlockWatch(const FreedBlockWatch&) = delete;
    FreedBlockWatch& operator=(const FreedBlockWatch&) = delete;

    [[nodiscard]] std::size_t blocks_holding_needle() const;
    /// All that were freed, which tells a watch that saw nothing from one that saw no needle.
    [[nodiscard]] std::size_t blocks_freed() const;
};

}  // namespace kova

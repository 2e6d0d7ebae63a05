#include "support/freed_blocks.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <malloc.h>

#include "support/allocation_count.hpp"

namespace kova {
namespace {

constexpr std::size_t max_needle_bytes = 63;

// Static, so that a thread that is still looking into a block when the watch ends reads nothing that has gone.
struct Watch {
    std::atomic<bool> active{false};
    char needle[max_needle_bytes + 1] = {};
    std::size_t needle_size = 0;
    std::atomic<std::size_t> holding{0};
    std::atomic<std::size_t> freed{0};
};

Watch watch;

// Every new block is filled with this, so that what an earlier owner left in it is never taken for a copy.
constexpr unsigned char poison = 0xA5;

thread_local std::size_t allocations = 0;

void* allocate(std::size_t size) noexcept {
    ++allocations;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) std::memset(block, poison, malloc_usable_size(block));
    return block;
}

// As the standard one does, so that a child of this program that sets a handler ends as it would in the server.
void* allocate_or_throw(std::size_t size) {
    while (true) {
        if (void* block = allocate(size)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void release(void* block) noexcept {
    if (block == nullptr) return;
    if (watch.active.load(std::memory_order_acquire)) {
        watch.freed.fetch_add(1, std::memory_order_relaxed);
        if (memmem(block, malloc_usable_size(block), watch.needle, watch.needle_size) != nullptr) {
            watch.holding.fetch_add(1, std::memory_order_relaxed);
        }
    }
    std::free(block);
}

}  // namespace

FreedBlockWatch::FreedBlockWatch(std::string_view needle) {
    if (needle.empty() || needle.size() > max_needle_bytes || watch.active) {
        throw std::invalid_argument("one watch at a time, for a needle of 1 to 63 bytes");
    }
    std::memcpy(watch.needle, needle.data(), needle.size());
    watch.needle_size = needle.size();
    watch.holding = 0;
    watch.freed = 0;
    watch.active.store(true, std::memory_order_release);
}

FreedBlockWatch::~FreedBlockWatch() {
    watch.active.store(false, std::memory_order_release);
}

std::size_t FreedBlockWatch::blocks_holding_needle() const {
    return watch.holding;
}

std::size_t FreedBlockWatch::blocks_freed() const {
    return watch.freed;
}

std::size_t allocations_on_this_thread() {
    return allocations;
}

}  // namespace kova

// The aligned forms are left to the standard library: they allocate and free apart from these.
void* operator new(std::size_t size) {
    return kova::allocate_or_throw(size);
}
void* operator new[](std::size_t size) {
    return kova::allocate_or_throw(size);
}
void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
    return kova::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
    return kova::allocate(size);
}
void operator delete(void* block) noexcept {
    kova::release(block);
}
void operator delete[](void* block) noexcept {
    kova::release(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept {
    kova::release(block);
}
void operator delete[](void* block, std::size_t /*size*/) noexcept {
    kova::release(block);
}
void operator delete(void* block, const std::nothrow_t& /*unused*/) noexcept {
    kova::release(block);
}
void operator delete[](void* block, const std::nothrow_t& /*unused*/) noexcept {
    kova::release(block);
}

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kova {

namespace detail {

void wipe_memory(void* bytes, std::size_t size) noexcept;

/// Wipes what it gives back to the heap.
template <class T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>& /*other*/) noexcept {}

    [[nodiscard]] T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* block, std::size_t count) noexcept {
        wipe_memory(block, count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }

    template <class U>
    bool operator==(const WipingAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

}  // namespace detail

/// Text that holds a secret, such as a password. Every buffer that it gives back to the heap is wiped first, and so are
/// the bytes that it keeps inside itself, once it is moved from or destroyed. It is never copied unless asked to.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : text_(text) {}
    SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { wipe(); }

    [[nodiscard]] std::string_view view() const { return text_; }
    explicit operator std::string_view() const { return text_; }
    [[nodiscard]] std::size_t size() const { return text_.size(); }
    [[nodiscard]] bool empty() const { return text_.empty(); }

    void reserve(std::size_t capacity) { text_.reserve(capacity); }
    void append(std::string_view piece) { text_.append(piece); }
    void push_back(char byte) { text_.push_back(byte); }
    /// Overwrites every byte that it holds, and is left empty.
    void wipe() noexcept;

private:
    std::basic_string<char, std::char_traits<char>, detail::WipingAllocator<char>> text_;
};

}  // namespace kova

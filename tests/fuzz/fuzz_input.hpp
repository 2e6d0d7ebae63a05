#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What every fuzz target defines: it is handed one input, and returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
/// Called once before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace kova::fuzz {

[[nodiscard]] inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The input cut at its first line break, for a reader that takes two texts. Without one, the second is empty.
struct TwoTexts {
    std::string_view first;
    std::string_view second;
};

[[nodiscard]] inline TwoTexts two_texts(std::string_view input) {
    const std::size_t cut = input.find('\n');
    if (cut == std::string_view::npos) return {input, {}};
    return {input.substr(0, cut), input.substr(cut + 1)};
}

/// Whether `part` points into `whole`, as a view that a reader hands out must.
[[nodiscard]] inline bool lies_within(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace kova::fuzz

#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "core/emargement/signature_image.hpp"
#include "core/signature/capture.hpp"
#include "platform/tasks.hpp"
#include "records/signature.hpp"

/// A week's pictures of a student's signature: each slot a fresh variant of one of their captures, dealt so that
/// neighbours differ, and the same bytes every time for the same student, week and captures. Any thread may call.
namespace kova::signature {

struct SignedWeek {
    /// One a slot, in slot order.
    std::vector<emargement::SignatureImage> images;
    /// How many captures were modelled: all of them.
    std::uint64_t gestures = 0;
};

/// The seed of slot `n` of the student's week; the deal takes the largest `n`.
[[nodiscard]] std::uint64_t variant_seed(std::string_view user_id, std::string_view week_key, std::uint64_t n);

/// Which capture each of `lines` slots draws: shuffled batches of all of them, never the same one twice in a row. The
/// deal for fewer lines is the start of the deal for more.
[[nodiscard]] std::vector<std::size_t> deal_captures(std::uint64_t seed, std::size_t count, std::size_t lines);

/// Models the captures, then draws every slot, on up to `threads` threads: the bytes do not depend on how many.
[[nodiscard]] std::expected<SignedWeek, GestureError> draw_signatures(std::span<const SignatureCapture> captures,
                                                                      std::string_view user_id,
                                                                      std::string_view week_key, std::size_t lines,
                                                                      std::size_t threads = core_count());

}  // namespace kova::signature

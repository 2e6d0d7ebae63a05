#include "core/signature/deal.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "core/signature/gesture_model.hpp"
#include "core/signature/signing.hpp"
#include "core/signature/variation.hpp"
#include "platform/crypto.hpp"

namespace kova::signature {
namespace {

// Every signed picture depends on this label.
constexpr std::string_view seed_label = "kova/emargement/signature/v1";
constexpr std::uint64_t deal_slot = std::numeric_limits<std::uint64_t>::max();

void append_little_endian(std::string& bytes, std::uint64_t number) {
    for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>(number >> shift);
}

std::uint64_t little_endian(std::string_view bytes) {
    std::uint64_t number = 0;
    for (int i = 7; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(bytes[i]);
    return number;
}

}  // namespace

std::uint64_t variant_seed(std::string_view user_id, std::string_view week_key, std::uint64_t n) {
    std::string bytes(seed_label);
    // Lengths first, so that no two splits of one text give one seed.
    append_little_endian(bytes, user_id.size());
    bytes.append(user_id);
    append_little_endian(bytes, week_key.size());
    bytes.append(week_key);
    append_little_endian(bytes, n);
    return little_endian(crypto::sha256(bytes));
}

std::vector<std::size_t> deal_captures(std::uint64_t seed, std::size_t count, std::size_t lines) {
    if (count <= 1) return std::vector<std::size_t>(lines, 0);
    SplitMix64 random(seed);
    std::vector<std::size_t> dealt;
    dealt.reserve(lines);
    std::vector<std::size_t> batch(count);
    while (dealt.size() < lines) {
        std::iota(batch.begin(), batch.end(), 0);
        for (auto k = count; k >= 2; --k) std::swap(batch[k - 1], batch[random.next() % k]);
        if (!dealt.empty() && dealt.back() == batch.front()) std::swap(batch.front(), batch.back());
        const auto taken = std::min(count, lines - dealt.size());
        dealt.insert(dealt.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    return dealt;
}

std::expected<SignedWeek, GestureError> draw_signatures(std::span<const SignatureCapture> captures,
                                                        std::string_view user_id, std::string_view week_key,
                                                        std::size_t lines, std::size_t threads) {
    if (captures.empty()) return std::unexpected(NoCaptureError{});
    auto models = parallel_map(captures, threads, model_gesture);
    for (const auto& model : models) {
        if (!model) return std::unexpected(model.error());
    }

    const auto dealt = deal_captures(variant_seed(user_id, week_key, deal_slot), models.size(), lines);
    std::vector<std::size_t> slots(lines);
    std::iota(slots.begin(), slots.end(), 0);
    auto drawn = parallel_map(slots, threads, [&](std::size_t slot) {
        return render_variant(*models[dealt[slot]], variant_seed(user_id, week_key, slot));
    });

    SignedWeek week{.gestures = models.size()};
    week.images.reserve(lines);
    for (auto& image : drawn) {
        if (!image) return std::unexpected(image.error());
        week.images.push_back(std::move(*image));
    }
    return week;
}

}  // namespace kova::signature

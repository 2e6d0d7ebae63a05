// Signature captures as the page posts them, in JSON: read, validated, measured and named.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>

#include "core/signature/capture.hpp"
#include "platform/json/json.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace kova::fuzz {
namespace {

// Holds `validate_capture` to what its approval implies: at least one stroke, no more points than
// the limit, and measures and bounds that make sense. A breach throws, and since nothing here
// catches it, the fuzzer reports the input.
void check_accepted(const SignatureCapture& capture) {
    const CaptureSummary summary = signature::summarize_capture(capture);
    if (summary.points > signature::max_capture_points || summary.strokes == 0) {
        throw std::logic_error("an accepted capture has too many points or no stroke");
    }
    for (const double measure : {summary.duration_ms, summary.pen_down_ms, summary.width, summary.height,
                                 summary.mean_interval_ms, summary.peak_speed}) {
        // The finite test is needed beside the sign test, because a NaN is not less than zero and
        // would slip past it.
        if (!std::isfinite(measure) || measure < 0) throw std::logic_error("an accepted capture measures oddly");
    }
    const auto bounds = signature::capture_bounds(capture);
    if (!bounds.has_points || bounds.min_x > bounds.max_x || bounds.min_y > bounds.max_y) {
        throw std::logic_error("an accepted capture has no bounds");
    }
}

}  // namespace
}  // namespace kova::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const auto capture = json::read<SignatureCapture>(fuzz::as_text(data, size));
    if (!capture) return 0;
    // A value here means refusal, so the accepted captures take the `else` branch. Each reason
    // must have both a code and a message.
    if (const auto reason = signature::validate_capture(*capture)) {
        if (signature::reject_code(*reason).empty() || signature::reject_message(*reason).empty()) {
            throw std::logic_error("a refusal without words");
        }
    } else {
        fuzz::check_accepted(*capture);
    }
    // Refused captures are summarised as well, so the summary has to cope with whatever the JSON
    // reader lets through.
    std::ignore = signature::summarize_capture(*capture);
    // The digest names a stored capture: the capture that its JSON reads back as must bear the same name.
    const std::string digest = signature::gesture_digest(*capture);
    const auto again = json::read<SignatureCapture>(json::write(*capture));
    // `again` is tested before it is dereferenced, since the written text might fail to read.
    if (digest.size() != 64 || !again || signature::gesture_digest(*again) != digest) {
        throw std::logic_error("a capture changes its name when it is read back");
    }
    return 0;
}

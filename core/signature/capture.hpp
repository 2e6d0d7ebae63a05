#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "records/signature.hpp"

/// What every part of the signature shares about one capture: whether it is plausibly drawn by hand, its measures, its
/// identity, and the French words of the ways it can fail. All of it is pure; any thread may call.
namespace kova::signature {

inline constexpr std::uint32_t capture_version = 1;
inline constexpr std::size_t max_capture_points = 8000;

/// Why a capture is refused. The numbers are stable: the API and the gesture model report them.
enum class CaptureReject : std::uint8_t {
    unsupported_version,
    bad_surface,
    bad_pointer_type,
    no_strokes,
    too_many_strokes,
    stroke_too_short,
    too_few_points,
    too_many_points,
    not_finite,
    out_of_bounds,
    bad_pressure,
    time_not_increasing,
    too_brief,
    too_long,
    degenerate,
    impossible,
};

/// The snake_case code that the page receives as `error`.
[[nodiscard]] std::string_view reject_code(CaptureReject reason);
[[nodiscard]] std::string_view reject_message(CaptureReject reason);

/// Empty when the capture is accepted, else the first rule it breaks. Never visits more than 8,000 points.
[[nodiscard]] std::optional<CaptureReject> validate_capture(const SignatureCapture& capture);

/// The smallest and largest coordinates of a capture's points, NaN left out; infinities when it has none.
struct CaptureBounds {
    double min_x = std::numeric_limits<double>::infinity();
    double max_x = -std::numeric_limits<double>::infinity();
    double min_y = std::numeric_limits<double>::infinity();
    double max_y = -std::numeric_limits<double>::infinity();
    bool has_points = false;
};
[[nodiscard]] CaptureBounds capture_bounds(const SignatureCapture& capture);

/// Defined for any capture, validated or not.
[[nodiscard]] CaptureSummary summarize_capture(const SignatureCapture& capture);

/// The identity of a capture: 64 lower-case hexadecimal digits over its canonical JSON.
[[nodiscard]] std::string gesture_digest(const SignatureCapture& capture);

/// Why the gesture model gives up: a `CaptureReject`, or one of the two reasons of its own.
struct AnalysisError {
    static constexpr std::uint8_t no_gesture = 16;
    static constexpr std::uint8_t too_long_to_analyse = 17;

    std::uint8_t code = 0;

    bool operator==(const AnalysisError&) const = default;
};
[[nodiscard]] std::string_view analysis_message(AnalysisError error);

/// Why a capture cannot be turned into drawable variants.
struct NoCaptureError {
    bool operator==(const NoCaptureError&) const = default;
};
struct ModelError {
    /// How closely the model follows the gesture, in decibels.
    double fit_db = 0;

    bool operator==(const ModelError&) const = default;
};
struct EmptyVariantError {
    bool operator==(const EmptyVariantError&) const = default;
};
using GestureError = std::variant<NoCaptureError, AnalysisError, ModelError, EmptyVariantError>;

[[nodiscard]] std::string gesture_error_message(const GestureError& error);

}  // namespace kova::signature

#include "core/signature/capture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/crypto.hpp"
#include "platform/json/json.hpp"

namespace kova::signature {
namespace {

struct Reason {
    std::string_view code;
    std::string_view message;
};

constexpr std::array<Reason, 16> reasons = {{
    {"unsupported_version", "Format de capture inconnu."},
    {"bad_surface", "Dimensions de la zone de signature invalides."},
    {"bad_pointer_type", "Type de pointeur inconnu."},
    {"no_strokes", "Aucun trait n'a été tracé."},
    {"too_many_strokes", "Trop de traits pour une signature."},
    {"stroke_too_short", "Un trait ne contient qu'un seul point."},
    {"too_few_points", "Geste trop court pour être exploitable."},
    {"too_many_points", "Trop de points capturés."},
    {"not_finite", "Coordonnées ou horodatages non numériques."},
    {"out_of_bounds", "Un point tombe hors de la zone de signature."},
    {"bad_pressure", "Pression hors de l'intervalle 0–1."},
    {"time_not_increasing", "Les horodatages ne progressent pas."},
    {"too_brief", "Signature tracée trop vite pour porter une dynamique."},
    {"too_long", "Tracé trop long pour une signature."},
    {"degenerate", "Le tracé n'a pratiquement aucune étendue."},
    {"impossible", "Vitesse de tracé impossible pour une main."},
}};

constexpr std::array<std::string_view, 4> pointer_types = {"pen", "mouse", "touch", "unknown"};

// A signature's surface, its points and its pace, as far as a hand and a screen allow.
constexpr double max_surface = 10'000;
constexpr double max_coordinate = 10'000;
constexpr std::size_t max_strokes = 64;
constexpr std::size_t min_points = 16;
constexpr double min_duration_ms = 150;
constexpr double max_duration_ms = 120'000;
constexpr double min_extent = 10;
constexpr double max_speed = 100;

constexpr std::string_view digest_label = "kova/signature/gesture/v1";

bool is_surface_side(double side) {
    return std::isfinite(side) && side > 0 && side <= max_surface;
}

std::size_t point_count(const SignatureCapture& capture) {
    std::size_t count = 0;
    for (const auto& stroke : capture.strokes) count += stroke.points.size();
    return count;
}

std::optional<CaptureReject> check_point(const SignaturePoint& point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.t) || !std::isfinite(point.p)) {
        return CaptureReject::not_finite;
    }
    if (std::abs(point.x) > max_coordinate || std::abs(point.y) > max_coordinate || point.t < 0) {
        return CaptureReject::out_of_bounds;
    }
    if (point.p < 0 || point.p > 1) return CaptureReject::bad_pressure;
    return std::nullopt;
}

bool times_increase(const SignatureCapture& capture) {
    double last = -std::numeric_limits<double>::infinity();
    for (const auto& stroke : capture.strokes) {
        for (const auto& point : stroke.points) {
            if (!(point.t > last)) return false;
            last = point.t;
        }
    }
    return true;
}

/// The fastest move between two samples of one stroke, in units per millisecond; 0 without any.
double peak_speed(const SignatureCapture& capture) {
    double peak = 0;
    for (const auto& stroke : capture.strokes) {
        for (std::size_t i = 1; i < stroke.points.size(); ++i) {
            const auto& a = stroke.points[i - 1];
            const auto& b = stroke.points[i];
            const double dt = b.t - a.t;
            if (dt > 0) peak = std::fmax(peak, std::hypot(b.x - a.x, b.y - a.y) / dt);
        }
    }
    return peak;
}

double duration_ms(const SignatureCapture& capture) {
    if (capture.strokes.empty() || capture.strokes.front().points.empty() || capture.strokes.back().points.empty()) {
        return 0;
    }
    return capture.strokes.back().points.back().t - capture.strokes.front().points.front().t;
}

}  // namespace

CaptureBounds capture_bounds(const SignatureCapture& capture) {
    CaptureBounds bounds;
    for (const auto& stroke : capture.strokes) {
        for (const auto& point : stroke.points) {
            bounds.has_points = true;
            // fmin and fmax leave NaN out.
            bounds.min_x = std::fmin(bounds.min_x, point.x);
            bounds.max_x = std::fmax(bounds.max_x, point.x);
            bounds.min_y = std::fmin(bounds.min_y, point.y);
            bounds.max_y = std::fmax(bounds.max_y, point.y);
        }
    }
    return bounds;
}

std::string_view reject_code(CaptureReject reason) {
    return reasons.at(static_cast<std::size_t>(reason)).code;
}

std::string_view reject_message(CaptureReject reason) {
    return reasons.at(static_cast<std::size_t>(reason)).message;
}

std::optional<CaptureReject> validate_capture(const SignatureCapture& capture) {
    using enum CaptureReject;
    if (capture.version != capture_version) return unsupported_version;
    if (!is_surface_side(capture.surface_width) || !is_surface_side(capture.surface_height)) return bad_surface;
    if (std::ranges::find(pointer_types, capture.pointer_type) == pointer_types.end()) return bad_pointer_type;
    if (capture.strokes.empty()) return no_strokes;
    if (capture.strokes.size() > max_strokes) return too_many_strokes;
    // Counted before anything visits the points, so that no scan goes past the limit.
    const auto points = point_count(capture);
    if (points > max_capture_points) return too_many_points;
    if (std::ranges::any_of(capture.strokes, [](const auto& stroke) { return stroke.points.size() < 2; })) {
        return stroke_too_short;
    }
    if (points < min_points) return too_few_points;
    for (const auto& stroke : capture.strokes) {
        for (const auto& point : stroke.points) {
            if (const auto reason = check_point(point)) return reason;
        }
    }
    if (!times_increase(capture)) return time_not_increasing;
    const double duration = duration_ms(capture);
    if (duration < min_duration_ms) return too_brief;
    if (duration > max_duration_ms) return too_long;
    const auto bounds = capture_bounds(capture);
    if ((bounds.max_x - bounds.min_x) + (bounds.max_y - bounds.min_y) < min_extent) return degenerate;
    if (peak_speed(capture) > max_speed) return impossible;
    return std::nullopt;
}

CaptureSummary summarize_capture(const SignatureCapture& capture) {
    CaptureSummary summary{.strokes = capture.strokes.size(),
                           .points = point_count(capture),
                           .duration_ms = duration_ms(capture),
                           .peak_speed = peak_speed(capture),
                           .has_pressure = capture.has_pressure};
    std::uint64_t intervals = 0;
    for (const auto& stroke : capture.strokes) {
        if (stroke.points.empty()) continue;
        summary.pen_down_ms += stroke.points.back().t - stroke.points.front().t;
        intervals += stroke.points.size() - 1;
    }
    if (intervals > 0) summary.mean_interval_ms = summary.pen_down_ms / static_cast<double>(intervals);
    if (summary.points > 0) {
        const auto bounds = capture_bounds(capture);
        summary.width = bounds.max_x - bounds.min_x;
        summary.height = bounds.max_y - bounds.min_y;
    }
    return summary;
}

std::string gesture_digest(const SignatureCapture& capture) {
    return crypto::to_hex(crypto::sha256(std::string(digest_label) + json::write(capture)));
}

std::string_view analysis_message(AnalysisError error) {
    switch (error.code) {
        case AnalysisError::no_gesture: return "Le tracé ne contient aucun geste à modéliser.";
        case AnalysisError::too_long_to_analyse: return "Tracé trop long pour être analysé comme une signature.";
        default: return reject_message(static_cast<CaptureReject>(error.code));
    }
}

std::string gesture_error_message(const GestureError& error) {
    struct Message {
        std::string operator()(NoCaptureError) const { return "Aucun geste enregistré."; }
        std::string operator()(AnalysisError analysis) const { return std::string(analysis_message(analysis)); }
        std::string operator()(ModelError model) const {
            return fmt::format(
                "Le modèle ne reproduit pas le geste d'assez près ({:.1f} dB) pour en tirer une variante.",
                model.fit_db);
        }
        std::string operator()(EmptyVariantError) const { return "La variante ne trace rien."; }
    };
    return std::visit(Message{}, error);
}

}  // namespace kova::signature

#include "core/signature/raster.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <limits>
#include <vector>

#include "core/signature/capture.hpp"
#include "core/signature/saturate.hpp"

namespace kova::signature {
namespace {

constexpr std::uint32_t max_size = 2000;
constexpr double min_half_width = 0.6;
// Fast ink thins by at most this share of the pen.
constexpr double fast_thinning = 0.22;
// The pen's width wanders over this many segments.
constexpr std::uint64_t wander_segments = 6;
constexpr int speed_window = 3;

double unit(double value) {
    return std::clamp(value, 0.0, 1.0);
}

/// A number in [0, 1) that follows from `x` alone.
double mix(std::uint64_t x) {
    auto z = x * 0x9e3779b97f4a7c15;
    z ^= z >> 29;
    z *= 0xbf58476d1ce4e5b9;
    return static_cast<double>((z >> 11) ^ (z >> 43)) * 0x1.0p-53;
}

/// A side of the image, in pixels: at least 1, at most `limit`.
std::uint32_t image_side(double pixels, std::uint32_t limit) {
    const double rounded = std::round(pixels);
    if (!std::isfinite(rounded) || rounded < 1) return 1;
    return saturating_cast(rounded, limit);
}

struct Point {
    double x = 0;
    double y = 0;
};

/// Where the row of pixel centres at height `cy` crosses the points within `reach` of the segment from `a` along
/// `d`: a capsule, whose crossing is one span of x. The span is empty, with `first` above `last`, when they do not
/// meet.
std::pair<double, double> row_band(Point a, Point d, double cy, double reach) {
    double first = std::numeric_limits<double>::infinity();
    double last = -std::numeric_limits<double>::infinity();
    const auto widen = [&](double low, double high) {
        if (low > high) return;
        first = std::min(first, low);
        last = std::max(last, high);
    };
    for (const Point end : {a, Point{a.x + d.x, a.y + d.y}}) {
        const double rise = cy - end.y;
        if (std::abs(rise) <= reach) {
            const double half = std::sqrt((reach * reach) - (rise * rise));
            widen(end.x - half, end.x + half);
        }
    }
    const double length = std::hypot(d.x, d.y);
    if (length > 0) {
        // Between the ends: along the segment from 0 to its length, and across it within the reach, both linear in x.
        const double rise = cy - a.y;
        double low = -std::numeric_limits<double>::infinity();
        double high = std::numeric_limits<double>::infinity();
        const auto within = [&](double slope, double offset, double from, double to) {
            if (slope == 0) {
                if (offset < from || offset > to) low = std::numeric_limits<double>::infinity();
                return;
            }
            const double one = a.x + ((from - offset) / slope);
            const double other = a.x + ((to - offset) / slope);
            low = std::max(low, std::min(one, other));
            high = std::min(high, std::max(one, other));
        };
        within(d.x / length, rise * d.y / length, 0, length);
        within(-d.y / length, rise * d.x / length, -reach, reach);
        widen(low, high);
    }
    return {first, last};
}

/// The speed of a segment, when it has one.
std::optional<double> segment_speed(const SignaturePoint& a, const SignaturePoint& b) {
    const double dt = b.t - a.t;
    const double distance = std::hypot(b.x - a.x, b.y - a.y);
    if (!std::isfinite(distance) || !std::isfinite(dt) || dt <= 0) return std::nullopt;
    return distance / dt;
}

double reference_speed(const SignatureCapture& capture) {
    std::vector<double> speeds;
    for (const auto& stroke : capture.strokes) {
        for (std::size_t i = 1; i < stroke.points.size(); ++i) {
            if (const auto speed = segment_speed(stroke.points[i - 1], stroke.points[i])) speeds.push_back(*speed);
        }
    }
    if (speeds.empty()) return 0;
    std::ranges::stable_sort(speeds, [](double a, double b) { return std::strong_order(a, b) < 0; });
    return speeds[speeds.size() / 2];
}

/// Each segment's speed, averaged with up to three neighbours on either side.
std::vector<double> smoothed_speeds(const SignatureStroke& stroke) {
    const auto segments = stroke.points.size() - 1;
    std::vector<std::optional<double>> speeds(segments);
    for (std::size_t j = 0; j < segments; ++j) {
        const auto speed = segment_speed(stroke.points[j], stroke.points[j + 1]);
        if (speed && *speed > 0) speeds[j] = speed;
    }
    std::vector<double> smoothed(segments);
    for (std::size_t j = 0; j < segments; ++j) {
        double sum = 0;
        int valid = 0;
        const auto first = j >= speed_window ? j - speed_window : 0;
        for (auto i = first; i < std::min(segments, j + speed_window + 1); ++i) {
            if (speeds[i]) {
                sum += *speeds[i];
                ++valid;
            }
        }
        smoothed[j] = valid > 0 ? sum / valid : 0;
    }
    return smoothed;
}

class Rasteriser {
public:
    Rasteriser(const RasterStyle& style, RasterImage& image, double base_half_width, double reference)
        : style_(style),
          image_(image),
          base_half_width_(base_half_width),
          reference_(reference),
          shading_(unit(style.speed_shading)),
          jitter_(unit(style.width_jitter)),
          grain_(unit(style.grain)),
          grain_cell_(std::max<std::uint32_t>(style.grain_cell, 1)) {}

    void draw(double ax, double ay, double bx, double by, double speed, std::uint64_t key) const {
        if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
        const double ink = ink_level(speed);
        const double half_width =
            std::max(min_half_width, (1 - (fast_thinning * (1 - ink))) * base_half_width_ * wander(key));
        const auto [x_begin, x_end] = band(std::min(ax, bx), std::max(ax, bx), half_width, image_.width);
        const auto [y_begin, y_end] = band(std::min(ay, by), std::max(ay, by), half_width, image_.height);
        const double dx = bx - ax;
        const double dy = by - ay;
        const double length_squared = (dx * dx) + (dy * dy);
        // Beyond half the pen and half a pixel nothing is inked; a pixel more keeps rounding on the safe side.
        const double reach = half_width + 1.5;
        for (auto y = y_begin; y < y_end; ++y) {
            const auto [first, last] = row_band({ax, ay}, {dx, dy}, static_cast<double>(y) + 0.5, reach);
            const auto row_begin = std::max(x_begin, saturating_cast<std::size_t>(std::floor(first - 0.5) - 1, x_end));
            const auto row_end = std::min(x_end, saturating_cast<std::size_t>(std::ceil(last - 0.5) + 2, x_end));
            for (auto x = row_begin; x < row_end; ++x) {
                const double cx = static_cast<double>(x) + 0.5;
                const double cy = static_cast<double>(y) + 0.5;
                const double t = length_squared > 0 ? unit((((cx - ax) * dx) + ((cy - ay) * dy)) / length_squared) : 0;
                const double distance = std::hypot(cx - (ax + (t * dx)), cy - (ay + (t * dy)));
                double coverage = unit(half_width + 0.5 - distance) * ink;
                if (grain_ != 0) coverage *= 1 - (grain_at(x, y) * grain_);
                if (coverage > 0) deposit(x, y, coverage);
            }
        }
    }

    [[nodiscard]] bool shades() const { return reference_ > 0 && shading_ != 0; }

private:
    [[nodiscard]] double ink_level(double speed) const {
        if (!shades() || !(speed > 0)) return 1;
        return std::min(1.0, std::max(1 - shading_, std::sqrt(reference_ / speed)));
    }

    [[nodiscard]] double wander(std::uint64_t key) const {
        if (jitter_ == 0) return 1;
        const auto cell = key / wander_segments;
        const double q = static_cast<double>(key % wander_segments) / wander_segments;
        const auto rotated = std::rotl(style_.seed, 17);
        const double a = mix(cell ^ rotated);
        const double b = mix((cell + 1) ^ rotated);
        return 1 + ((a + ((b - a) * (q * q * (3 - (2 * q))))) - 0.5) * jitter_;
    }

    [[nodiscard]] double grain_at(std::size_t x, std::size_t y) const {
        const std::uint64_t key = (static_cast<std::uint64_t>(y / grain_cell_) << 32) | (x / grain_cell_);
        return mix(key ^ style_.seed);
    }

    /// The pixels that the segment between `low` and `high` may touch along one axis.
    static std::pair<std::size_t, std::size_t> band(double low, double high, double half_width, std::size_t limit) {
        const auto begin = saturating_cast<std::size_t>(std::floor(low - half_width - 1), limit);
        const auto end = std::max(begin, saturating_cast<std::size_t>(std::ceil(high + half_width + 1) + 1, limit));
        return {begin, end};
    }

    void deposit(std::size_t x, std::size_t y, double coverage) const {
        const double value = std::clamp(std::round(coverage * 255), 0.0, 255.0);
        auto& pixel = image_.pixels[(y * image_.width) + x];
        pixel = std::max(pixel, static_cast<std::uint8_t>(value));
    }

    const RasterStyle& style_;
    RasterImage& image_;
    double base_half_width_;
    double reference_;
    double shading_;
    double jitter_;
    double grain_;
    std::uint32_t grain_cell_;
};

}  // namespace

std::optional<RasterImage> rasterize_gesture(const SignatureCapture& capture, const RasterStyle& style) {
    const auto frame = capture_bounds(capture);
    if (!frame.has_points || style.size == 0 || !std::isfinite(style.stroke_width) || !std::isfinite(style.margin)) {
        return std::nullopt;
    }
    const auto size = std::min(style.size, max_size);
    const double w = frame.max_x - frame.min_x;
    const double h = frame.max_y - frame.min_y;
    const double extent = std::max(std::isnan(h) ? w : std::max(w, h), 1.0);
    const double margin = unit(style.margin) * extent;
    const double framed_width = std::max(w, 1.0) + (2 * margin);
    const double framed_height = std::max(h, 1.0) + (2 * margin);
    const double scale =
        static_cast<double>(size) / (std::isnan(framed_height) ? framed_width : std::max(framed_width, framed_height));
    if (!std::isfinite(scale) || scale <= 0) return std::nullopt;

    RasterImage image{.width = image_side(framed_width * scale, size),
                      .height = image_side(framed_height * scale, size)};
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    const double left = frame.min_x - margin;
    const double top = frame.min_y - margin;
    const double base_half_width = std::max(min_half_width, extent * unit(style.stroke_width) * scale * 0.5);
    const Rasteriser rasteriser(style, image, base_half_width, reference_speed(capture));

    for (std::uint64_t s = 0; s < capture.strokes.size(); ++s) {
        const auto& points = capture.strokes[s].points;
        if (points.size() < 2) continue;
        const auto speeds = smoothed_speeds(capture.strokes[s]);
        for (std::uint64_t j = 0; j + 1 < points.size(); ++j) {
            rasteriser.draw((points[j].x - left) * scale, (points[j].y - top) * scale, (points[j + 1].x - left) * scale,
                            (points[j + 1].y - top) * scale, speeds[j], (s << 32) | j);
        }
    }
    return image;
}

bool is_all_zero(const RasterImage& image) {
    return std::ranges::all_of(image.pixels, [](std::uint8_t pixel) { return pixel == 0; });
}

}  // namespace kova::signature

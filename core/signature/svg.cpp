#include "core/signature/svg.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "core/signature/capture.hpp"

namespace kova::signature {
namespace {

constexpr std::string_view namespace_name = "http://www.w3.org/2000/svg";
constexpr double trace_margin = 0.06;
constexpr double min_pen = 0.2;
constexpr double pen_share = 0.00625;
constexpr double chart_width = 1000;
constexpr double baseline = 224;
constexpr double chart_rise = 208;

/// `value` rounded to `decimals`, exactly as printf would, whatever the locale.
void append_fixed(std::string& out, double value, int decimals = 2) {
    char buffer[400];
    const auto end = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed, decimals).ptr;
    out.append(buffer, end);
}

std::string start_tag(std::string_view view_box, std::string_view rest) {
    std::string tag = "<svg xmlns=\"";
    tag.append(namespace_name).append("\" viewBox=\"").append(view_box).append("\"").append(rest).append(">");
    return tag;
}

std::string empty_drawing() {
    return start_tag("0 0 1 1", R"( role="img" aria-label="Aucun tracé enregistré")") + "</svg>";
}

bool has_points(const SignatureCapture& capture) {
    return std::ranges::any_of(capture.strokes, [](const auto& stroke) { return !stroke.points.empty(); });
}

using SpeedSeries = std::vector<std::pair<double, double>>;

/// The time of each later point and the speed that led to it, in units per millisecond.
SpeedSeries speed_series(const SignatureStroke& stroke) {
    SpeedSeries series;
    for (std::size_t i = 1; i < stroke.points.size(); ++i) {
        const auto& a = stroke.points[i - 1];
        const auto& b = stroke.points[i];
        const double dt = b.t - a.t;
        if (dt > 0) series.emplace_back(b.t, std::hypot(b.x - a.x, b.y - a.y) / dt);
    }
    return series;
}

}  // namespace

std::string render_trace_svg(const SignatureCapture& capture) {
    if (!has_points(capture)) return empty_drawing();
    const auto e = capture_bounds(capture);
    const double w = e.max_x - e.min_x;
    const double h = e.max_y - e.min_y;
    const double larger = std::max({w, h, 1.0});
    const double margin = trace_margin * larger;
    const double pen = std::max(min_pen, pen_share * larger);

    std::string view_box;
    for (const double value :
         {e.min_x - margin, e.min_y - margin, std::max(w, 1.0) + (2 * margin), std::max(h, 1.0) + (2 * margin)}) {
        if (!view_box.empty()) view_box += ' ';
        append_fixed(view_box, value);
    }
    auto svg = start_tag(view_box, R"( role="img" aria-label="Tracé de la signature enregistrée")");
    std::string pen_width;
    append_fixed(pen_width, pen);
    for (const auto& stroke : capture.strokes) {
        if (stroke.points.empty()) continue;
        svg += "<path d=\"";
        for (const auto& point : stroke.points) {
            svg += &point == &stroke.points.front() ? 'M' : 'L';
            append_fixed(svg, point.x);
            svg += ' ';
            append_fixed(svg, point.y);
        }
        svg.append(R"(" fill="none" stroke="currentColor" stroke-width=")")
            .append(pen_width)
            .append(R"(" stroke-linecap="round" stroke-linejoin="round"/>)");
    }
    return svg + "</svg>";
}

std::string render_velocity_svg(const SignatureCapture& capture) {
    if (!has_points(capture)) return empty_drawing();
    const auto first = std::ranges::find_if(capture.strokes, [](const auto& s) { return !s.points.empty(); });
    const auto last = std::ranges::find_if(capture.strokes.rbegin(), capture.strokes.rend(),
                                           [](const auto& s) { return !s.points.empty(); });
    const double t_first = first->points.front().t;
    const double span = std::fmax(last->points.back().t - t_first, 1);

    std::vector<SpeedSeries> series;
    double fastest = std::numeric_limits<double>::min();
    for (const auto& stroke : capture.strokes) {
        series.push_back(speed_series(stroke));
        for (const auto& [time, speed] : series.back()) fastest = std::fmax(fastest, speed);
    }

    auto svg = start_tag(
        "0 0 1000 240", R"( preserveAspectRatio="none" role="img" aria-label="Profil de vitesse du tracé enregistré")");
    svg += R"(<line x1="0" y1=")";
    append_fixed(svg, baseline);
    svg += R"(" x2=")";
    append_fixed(svg, chart_width);
    svg += R"(" y2=")";
    append_fixed(svg, baseline);
    svg += R"(" stroke="currentColor" stroke-opacity="0.25" stroke-width="1"/>)";
    for (const auto& samples : series) {
        if (samples.size() < 2) continue;
        svg += R"(<polyline points=")";
        for (const auto& [time, speed] : samples) {
            if (&time != &samples.front().first) svg += ' ';
            append_fixed(svg, (time - t_first) / span * chart_width);
            svg += ',';
            append_fixed(svg, baseline - (chart_rise * speed / fastest));
        }
        svg += R"(" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"/>)";
    }
    return svg + "</svg>";
}

}  // namespace kova::signature

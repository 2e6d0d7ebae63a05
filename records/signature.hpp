#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/record.hpp"

namespace kova {

/// One sample of the pointer.
struct SignaturePoint {
    /// CSS pixels from the top left corner of the surface.
    double x = 0;
    double y = 0;
    /// Milliseconds since the first sample of the whole capture.
    double t = 0;
    /// Pressure, from 0 to 1.
    double p = 0.5;

    bool operator==(const SignaturePoint&) const = default;
};
KOVA_RECORD(SignaturePoint, x, y, t, p | may_be_missing);

/// One movement with the pen down.
struct SignatureStroke {
    std::vector<SignaturePoint> points;

    bool operator==(const SignatureStroke&) const = default;
};
KOVA_RECORD(SignatureStroke, points);

/// A signature as the page posts it, not yet validated. A capture is identified by the digest of its JSON, so any
/// change to these three member lists would rename every stored one.
struct SignatureCapture {
    std::uint32_t version = 1;
    double surface_width = 0;
    double surface_height = 0;
    std::string pointer_type;
    /// Whether the device reported a pressure that varied.
    bool has_pressure = false;
    std::vector<SignatureStroke> strokes;

    bool operator==(const SignatureCapture&) const = default;
};
KOVA_RECORD(SignatureCapture, version, surface_width, surface_height, pointer_type, has_pressure, strokes);

/// The measures shown beside a kept capture.
struct CaptureSummary {
    std::uint64_t strokes = 0;
    std::uint64_t points = 0;
    double duration_ms = 0;
    double pen_down_ms = 0;
    double width = 0;
    double height = 0;
    /// Between consecutive points of a stroke.
    double mean_interval_ms = 0;
    /// In pixels per millisecond.
    double peak_speed = 0;
    bool has_pressure = false;

    bool operator==(const CaptureSummary&) const = default;
};
KOVA_SORTED_RECORD(CaptureSummary, strokes, points, duration_ms, pen_down_ms, width, height, mean_interval_ms,
                   peak_speed, has_pressure);

}  // namespace kova

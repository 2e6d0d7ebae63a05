#pragma once

#include <string>

#include "records/signature.hpp"

/// The two drawings that the signature page shows of a kept capture. They are made of numbers and fixed texts only, so
/// the page may insert them as they are. Pure; any thread may call.
namespace kova::signature {

/// The strokes as paths, in the capture's own coordinates.
[[nodiscard]] std::string render_trace_svg(const SignatureCapture& capture);

/// Each stroke's speed over the capture's time line.
[[nodiscard]] std::string render_velocity_svg(const SignatureCapture& capture);

}  // namespace kova::signature

#include "core/portal/context_script.hpp"

#include "platform/text.hpp"

namespace kova {

std::string portal_context_url(std::string_view portal_origin) {
    return std::string(portal_origin) + "/OpDotNet/Context/context.jsx?appId=0";
}

std::optional<std::string_view> context_assignment(std::string_view script, std::string_view name) {
    const auto assignment = text::split_once(script, std::string(name) + '=');
    if (!assignment) return std::nullopt;
    return text::trim(text::trim(text::before(assignment->after, ";")), "'\"");
}

std::optional<std::string_view> assigned_value(std::string_view script, std::string_view name) {
    const auto assignment = text::split_once(script, std::string(name) + '=');
    if (!assignment || !assignment->after.contains(';')) return std::nullopt;

    const auto value = text::trim(text::trim(text::trim(text::before(assignment->after, ";")), "'"), "\"");
    if (value.empty() || value == "0") return std::nullopt;
    return value;
}

}  // namespace kova

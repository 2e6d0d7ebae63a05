/*
 * Reads the JSON answers of the hub into plain records, tolerating numbers written as text and the
 * reverse. The token and the results first pass through `read_accepted`, which checks the status
 * given in the body, while the calendar answer is read without that check. Each entry of the
 * results goes through `parse_hub_ue`, which may drop it. `hub_credit_map` then works on the units
 * alone and reads no JSON.
 */
#include "core/hub/answers.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/catalogue/full_code.hpp"
#include "platform/json/value.hpp"
#include "platform/text.hpp"

namespace kova::hub {
namespace {

/// Empty for anything but a text or a number.
std::string json_text(const json::Value& value) {
    return value.as_double() ? json::write(value) : std::string(text::trim(value.as_string().value_or("")));
}

// Goes through text so that 4.5 and "4,5" give the same number. Infinite and NaN values are
// refused, since they would spoil later sums.
std::optional<double> json_number(const json::Value& value) {
    const auto number = text::parse<double>(text::replace_all(json_text(value), ",", "."));
    return number && std::isfinite(*number) ? number : std::nullopt;
}

std::optional<std::int64_t> json_integer(const json::Value& value) {
    const auto written = value.as_string();
    return written ? text::parse<std::int64_t>(text::trim(*written)) : value.as_int64();
}

/// The hub tells a refusal in the body, whatever the status of its answer.
std::expected<json::Value, HubResultsError> read_accepted(std::string_view body) {
    auto root = json::read<json::Value>(text::trim(body));
    if (!root) return std::unexpected(HubResultsError{HubResultsError::Kind::not_json});
    // A body without a readable status counts as accepted.
    const std::int64_t status = json_integer((*root)["status_code"]).value_or(200);
    if (status != 200) return std::unexpected(HubResultsError{HubResultsError::Kind::rejected, status});
    return std::move(*root);
}

std::optional<HubUe> parse_hub_ue(const json::Value& entry) {
    const std::string full_code = json_text(entry["code"]);
    const std::string_view code = catalogue::code_from_full_code(full_code);
    // An empty result leaves the entry out of the list without failing the whole answer.
    if (code.empty() || full_code.starts_with("EVE-")) return std::nullopt;

    const std::string semester_label = json_text(entry["semestre"]);
    const auto semester = text::parse<std::uint8_t>(text::first_digit_run(semester_label));
    // The presented credits win whenever they are a number, even 0; the calculated ones are used
    // only when those are missing or unreadable, and then 0. A semester read as 0 counts as none.
    return HubUe{
        .code = std::string(code),
        .full_code = full_code,
        .name = json_text(entry["nom"]),
        .ects = json_number(entry["credit_presente"]).value_or(json_number(entry["credit_calcule"]).value_or(0)),
        .semester_label = semester_label,
        .semester = semester == 0 ? std::nullopt : semester,
        .chrono = text::parse<std::uint32_t>(json_text(entry["chrono_semestre"])),
        .year = json_text(entry["annee"]),
        .status = json_text(entry["valide"]),
    };
}

}  // namespace

std::optional<std::string> parse_hub_token(std::string_view body) {
    const auto root = read_accepted(body);
    if (!root) return std::nullopt;
    const auto words = text::words((*root)["token"].as_string().value_or(""));
    // A token is exactly one word: an empty text, or one with blanks inside, is refused.
    if (words.size() != 1) return std::nullopt;
    return std::string(words.front());
}

// Unreadable JSON, a missing answer and one that is not a text all give the same empty string.
std::string parse_hub_calendar_answer(std::string_view body) {
    const auto document = json::read<json::Value>(body);
    if (!document) return {};
    return std::string(text::trim((*document)["answer"].as_string().value_or("")));
}

// Errors of `read_accepted` are passed on unchanged, and a missing "data" array is reported as
// `shape`. An empty array is a valid answer with no units.
std::expected<std::vector<HubUe>, HubResultsError> parse_hub_results(std::string_view body) {
    const auto root = read_accepted(body);
    if (!root) return std::unexpected(root.error());
    const json::Array* entries = (*root)["data"].as_array();
    if (entries == nullptr) return std::unexpected(HubResultsError{HubResultsError::Kind::shape});

    std::vector<HubUe> units;
    for (const json::Value& entry : *entries) {
        if (auto unit = parse_hub_ue(entry)) units.push_back(std::move(*unit));
    }
    return units;
}

std::map<std::string, double> hub_credit_map(std::span<const HubUe> units) {
    std::map<std::string, double> credits;
    for (const HubUe& unit : units) {
        // The lookup starts a new code at 0, so credits of 3 and then 2 leave 3. The test keeps
        // codes without credits from being created at all.
        if (unit.ects > 0) credits[unit.code] = std::max(credits[unit.code], unit.ects);
    }
    return credits;
}

}  // namespace kova::hub

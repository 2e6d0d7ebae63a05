#include "core/profile/readings.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/text.hpp"

namespace kova::profile {
namespace {

bool is_document(DocKind source) {
    return source == DocKind::parcours_tab || source == DocKind::dossier_scolarite ||
           source == DocKind::emargement_header;
}

}  // namespace

void note_tried(ProfileField& field, DocKind source) {
    if (std::ranges::find(field.sources_tried, source) == field.sources_tried.end())
        field.sources_tried.push_back(source);
}

void offer_reading(ProfileField& field, std::string value, DocKind source, std::string_view read_at) {
    note_tried(field, source);
    if (text::is_blank(value)) return;
    FieldReading reading{.value = std::move(value), .source = source, .read_at = std::string(read_at)};
    if (!field.reading) {
        field.reading = std::move(reading);
        return;
    }
    // A hint never overrules what has been read, and a document always overrules a hint.
    if (!is_document(source)) return;
    if (!is_document(field.reading->source)) {
        field.reading = std::move(reading);
        return;
    }
    if (!field.conflict && !readings_agree(field.reading->value, reading.value)) field.conflict = std::move(reading);
}

std::string normalize_reading_value(std::string_view value) {
    return text::upper(text::collapse_whitespace(value));
}

bool readings_agree(std::string_view a, std::string_view b) {
    const std::string first = normalize_reading_value(a);
    const std::string second = normalize_reading_value(b);
    if (first == second) return true;
    const auto& [shorter, longer] = first.size() < second.size() ? std::tie(first, second) : std::tie(second, first);
    if (shorter.empty() || shorter.size() == longer.size() || !longer.starts_with(shorter)) return false;
    // "A2" is "A2-B" and "15/09/2023" is "15/09/2023 00:00", but "Math" is not "Maths".
    return std::string_view(" -:/(,").contains(longer[shorter.size()]);
}

}  // namespace kova::profile

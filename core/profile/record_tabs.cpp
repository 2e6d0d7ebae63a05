#include "core/profile/record_tabs.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/profile/readings.hpp"
#include "platform/html.hpp"
#include "platform/regex.hpp"
#include "platform/text.hpp"

namespace kova::profile {
namespace {

// The fields of the Dossier tab, which shows every one of them even when it has no value.
constexpr std::string_view campus_field = "NRVA_CAMPUS_COUR";
constexpr std::string_view dossier_field_ids[] = {campus_field,      "NRVA_ENTREE",     "NRVA_SORTIE",  "NVX_LV2_CHOIX",
                                                  "NRVA_CHOIX_TAF1", "NRVA_CHOIX_TAF2", "CURS_PRI_INSC"};

/// The value of the Dossier field whose id is `id`: its value element, directly below it or in its content element.
std::optional<std::string> dossier_field_value(const html::Document& document, std::string_view id) {
    std::optional<html::Selector> selector;
    try {
        selector.emplace(fmt::format("#{0} > .form_fieldValue, #{0} > .form_fieldContent > .form_fieldValue", id));
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    const auto value = document.select_first(*selector);
    if (!value) return std::nullopt;
    std::string text = text::collapse_whitespace(value->text_without_scripts());
    if (text.empty()) return std::nullopt;
    return text;
}

std::string programme_label(std::string_view page) {
    static const Regex process_name(R"re((?i)ProcessNom"[^>]*value="([^"]*)")re");
    for (const auto& match : process_name.find_all(page)) {
        const std::string_view label = match[1];
        if (text::lower(label).contains("ingénieur") || label.contains(" - ")) return std::string(label);
    }
    return {};
}

std::string formation_of(std::string_view label) {
    while (const auto rest = text::strip_prefix(label, "Inscription - ")) label = *rest;
    return std::string(text::trim(label));
}

std::vector<Inscription> year_blocks(std::string_view page, const std::string& formation) {
    static const Regex block(
        R"re((?s)>\s*(\d{4})\s*-\s*([A-Za-zÀ-ÿ0-9 ]+?)\s*</a>.{0,600}?Du\s*(\d{2}/\d{2}/\d{4})(?:\s|<[^>]*>)*au\s*(\d{2}/\d{2}/\d{4}))re");
    std::vector<Inscription> inscriptions;
    for (const auto& match : block.find_all(page)) {
        const auto year = text::parse<std::uint16_t>(match[1]);
        const std::string_view level = text::trim(match[2]);
        if (!year || level.empty()) continue;
        inscriptions.push_back({.formation = formation,
                                .year = *year,
                                .level = std::string(level),
                                .start = std::string(match[3]),
                                .end = std::string(match[4])});
    }
    return inscriptions;
}

std::optional<std::size_t> current_enrolment(const std::vector<Inscription>& inscriptions, std::string_view today) {
    const auto day = parse_slash_date(today);
    if (!day || inscriptions.empty()) return std::nullopt;
    for (std::size_t index = 0; index < inscriptions.size(); ++index) {
        const auto start = parse_slash_date(inscriptions[index].start);
        const auto end = parse_slash_date(inscriptions[index].end);
        if (start && end && *start <= *day && *day <= *end) return index;
    }
    if (inscriptions.size() == 1) return 0;
    std::size_t latest = 0;
    SlashDate latest_start{};
    for (std::size_t index = 0; index < inscriptions.size(); ++index) {
        const SlashDate start = parse_slash_date(inscriptions[index].start).value_or(SlashDate{});
        if (start >= latest_start) {
            latest = index;
            latest_start = start;
        }
    }
    return latest;
}

void offer(ProfileField& field, const std::optional<std::string>& value, DocKind source, std::string_view read_at) {
    if (value) {
        offer_reading(field, *value, source, read_at);
    } else {
        note_tried(field, source);
    }
}

/// The year of study that a programme such as "FISE A2" names with its last word.
std::optional<std::uint32_t> sheet_year(std::string_view formation) {
    const auto words = text::words(formation);
    if (words.empty()) return std::nullopt;
    const std::string_view last = words.back();
    if (!last.starts_with('A') && !last.starts_with('a')) return std::nullopt;
    return text::parse<std::uint32_t>(last.substr(1));
}

DossierFields dossier_fields(const html::Document& document) {
    return {.campus = dossier_field_value(document, campus_field),
            .entry_date = dossier_field_value(document, "NRVA_ENTREE"),
            .exit_date = dossier_field_value(document, "NRVA_SORTIE"),
            .lv2 = dossier_field_value(document, "NVX_LV2_CHOIX"),
            .taf_a2 = dossier_field_value(document, "NRVA_CHOIX_TAF1"),
            .taf_a3 = dossier_field_value(document, "NRVA_CHOIX_TAF2"),
            .cursus = dossier_field_value(document, "CURS_PRI_INSC")};
}

}  // namespace

bool is_whole_page(std::string_view page) {
    return page.contains("</html>") || page.contains("</HTML>");
}

DossierFields parse_dossier_fields(std::string_view page) {
    const auto document = html::Document::parse(page);
    if (!document) return {};
    return dossier_fields(*document);
}

std::optional<DossierFields> read_dossier_tab(std::string_view page) {
    const auto document = html::Document::parse(page);
    if (!document) return std::nullopt;
    static const html::Selector any_field(fmt::format("#{}", fmt::join(dossier_field_ids, ", #")));
    if (!document->select_first(any_field)) return std::nullopt;
    return dossier_fields(*document);
}

std::optional<ParcoursInfo> read_parcours_tab(std::string_view page, std::string_view today) {
    static const Regex process_name("(?i)ProcessNom");
    auto info = parse_parcours(page, today);
    if (info.inscriptions.empty() && !process_name.find(page)) return std::nullopt;
    return info;
}

ParcoursInfo parse_parcours(std::string_view page, std::string_view today) {
    auto inscriptions = year_blocks(page, formation_of(programme_label(page)));
    std::ranges::stable_sort(inscriptions, std::greater(), &Inscription::year);
    const auto repeats = std::ranges::unique(inscriptions, [](const Inscription& a, const Inscription& b) {
        return a.year == b.year && a.level == b.level;
    });
    inscriptions.erase(repeats.begin(), repeats.end());
    return {.current = current_enrolment(inscriptions, today), .inscriptions = std::move(inscriptions)};
}

std::optional<SlashDate> parse_slash_date(std::string_view text) {
    const auto pieces = text::split(text, "/");
    if (pieces.size() < 3) return std::nullopt;
    const auto day = text::parse<std::uint8_t>(pieces[0]);
    const auto month = text::parse<std::uint8_t>(pieces[1]);
    const auto year = text::parse<std::uint16_t>(pieces[2]);
    if (!day || !month || !year) return std::nullopt;
    return SlashDate{*year, *month, *day};
}

StudentProfile new_profile(std::string built_at) {
    return {.built_at = std::move(built_at)};
}

void offer_parcours(StudentProfile& profile, const ParcoursInfo& info, std::string_view read_at) {
    note_tried(profile.formation, DocKind::parcours_tab);
    note_tried(profile.year, DocKind::parcours_tab);
    if (info.current) {
        const Inscription& current = info.inscriptions[*info.current];
        offer_reading(profile.formation, current.formation, DocKind::parcours_tab, read_at);
        offer_reading(profile.year, fmt::format("{} - {}", current.year, current.level), DocKind::parcours_tab,
                      read_at);
    }
    profile.inscriptions = info.inscriptions;
}

void offer_dossier_fields(StudentProfile& profile, const DossierFields& fields, std::string_view read_at) {
    constexpr DocKind source = DocKind::dossier_scolarite;
    offer(profile.campus, fields.campus, source, read_at);
    offer(profile.entry_date, fields.entry_date, source, read_at);
    offer(profile.exit_date, fields.exit_date, source, read_at);
    offer(profile.lv2, fields.lv2, source, read_at);
    offer(profile.taf_a2, fields.taf_a2, source, read_at);
    offer(profile.taf_a3, fields.taf_a3, source, read_at);
    offer(profile.cursus, fields.cursus, source, read_at);
}

void offer_sheet_header(StudentProfile& profile, const SheetHeader* header, std::string_view read_at) {
    if (header == nullptr) return;
    if (const auto first = text::trim(header->first_name); !first.empty()) profile.first_name = first;
    if (const auto last = text::trim(header->last_name); !last.empty()) profile.last_name = last;
    const std::string_view taf = text::trim(header->taf);
    if (taf.empty()) return;
    const auto year = sheet_year(header->formation);
    if (year == 2) offer_reading(profile.taf_a2, std::string(taf), DocKind::emargement_header, read_at);
    if (year == 3) offer_reading(profile.taf_a3, std::string(taf), DocKind::emargement_header, read_at);
}

}  // namespace kova::profile

#include "core/catalogue/course_sheet.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "core/catalogue/full_code.hpp"
#include "platform/text.hpp"

namespace kova::catalogue {
namespace {

/// From the first `marker` on; empty when there is none.
std::string_view from(std::string_view markup, std::string_view marker) {
    return markup.substr(std::min(markup.find(marker), markup.size()));
}

std::optional<std::string_view> text_between(std::string_view markup, std::string_view start, std::string_view end) {
    const auto opened = text::split_once(markup, start);
    const auto closed = opened ? text::split_once(opened->after, end) : std::nullopt;
    if (!closed) return std::nullopt;
    return text::trim(closed->before);
}

/// The page from the value that follows `label` on.
std::string_view field(std::string_view page, std::string_view label) {
    return from(from(page, label), "valeur_champ");
}

std::string field_value(std::string_view page, std::string_view label) {
    return std::string(text_between(field(page, label), ">", "<").value_or(""));
}

std::vector<CourseSheetPerson> field_people(std::string_view page, std::string_view label) {
    constexpr std::size_t window_bytes = 1500;
    constexpr std::string_view person_marker = "showUsrDossier(";
    const std::string_view block = text::before(field(page, label), "</div>");

    std::vector<CourseSheetPerson> people;
    std::string_view rest = block.substr(0, text::floor_boundary(block, window_bytes));
    while (const auto call = text::split_once(rest, person_marker)) {
        rest = call->after;
        const std::string_view id = text::leading_digits(rest);
        const std::string_view name = text_between(rest, "return false;\">", "<").value_or("");
        if (!id.empty() && !name.empty()) people.push_back({std::string(id), std::string(name)});
    }
    return people;
}

std::string without_tags(std::string_view markup) {
    std::string plain;
    bool in_tag = false;
    for (const char c : markup) {
        if (c == '<' || c == '>') {
            in_tag = c == '<';
        } else if (!in_tag) {
            plain += c;
        }
    }
    return plain;
}

std::string field_text(std::string_view page, std::string_view label) {
    std::string block(text_between(field(page, label), ">", "</div>").value_or(""));
    for (const std::string_view line_break : {"<BR>", "<br>", "<br/>", "<br />"}) {
        block = text::replace_all(block, line_break, "\n");
    }
    return std::string(text::trim(without_tags(block)));
}

std::string_view code_heading(std::string_view page) {
    if (const auto heading = text_between(page, R"(<h1 class="code">)", "</h1>")) return *heading;
    return text_between(page, R"(<span class="code">)", "</span>").value_or("");
}

}  // namespace

// The French labels are cut short of their accented letters, which the portal encodes in more than one way.
CourseSheet parse_course_sheet(std::string_view page) {
    const std::string_view full_code = code_heading(page);
    return {
        .code = std::string(code_from_full_code(full_code)),
        .code_text = std::string(full_code),
        .title = std::string(text_between(page, "<h2><span>", "</span></h2>").value_or("")),
        .offered = field_value(page, "UE propos"),
        .coordinators = field_people(page, "Responsable(s)"),
        .teaching_team = field_people(page, "quipe p"),
        .keywords = field_text(page, "Mots cl"),
        .contents = field_text(page, "Contenus de l"),
        // "Prerequisites" holds the same letters.
        .prerequisites = field_text(text::before(page, "Description en anglais"), "requis"),
        .stakes = field_text(page, "Enjeux pour"),
        .learning_outcomes = field_text(page, "sultats d"),
        .title_en = field_text(page, ">Title<"),
        .keywords_en = field_text(page, ">Keywords<"),
        .content_en = field_text(page, ">Content<"),
        .prerequisites_en = field_text(page, ">Prerequisites<"),
        .challenge_en = field_text(page, ">Challenge<"),
        .learning_outcomes_en = field_text(page, ">Learning outcomes<"),
        .assessment_situations = field_text(page, "Situations d"),
        .assessment = field_text(page, "valuation"),
        .credits = text::parse<double>(text::replace_all(field_value(page, "dits (ECTS)"), ",", ".")).value_or(0),
    };
}

}  // namespace kova::catalogue

#include "platform/html/nesting.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include <gumbo.h>

#include "platform/text.hpp"

namespace kova::html {
namespace {

enum class Role : std::uint8_t {
    container,
    leaf,        ///< Has no content, or is closed by the next of its kind.
    table_part,  ///< Closes whatever the previous cell left open.
    raw_text,    ///< Holds no tags.
};

Role role_of(GumboTag tag) {
    // clang-format off
    switch (tag) {
        case GUMBO_TAG_AREA: case GUMBO_TAG_BASE: case GUMBO_TAG_BR: case GUMBO_TAG_COL: case GUMBO_TAG_EMBED:
        case GUMBO_TAG_HR: case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_LINK: case GUMBO_TAG_META:
        case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK: case GUMBO_TAG_WBR:
        case GUMBO_TAG_A: case GUMBO_TAG_DD: case GUMBO_TAG_DT: case GUMBO_TAG_FORM: case GUMBO_TAG_LI:
        case GUMBO_TAG_NOBR: case GUMBO_TAG_OPTGROUP: case GUMBO_TAG_OPTION: case GUMBO_TAG_P:
            return Role::leaf;
        case GUMBO_TAG_TBODY: case GUMBO_TAG_TD: case GUMBO_TAG_TH: case GUMBO_TAG_TR:
            return Role::table_part;
        case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_TITLE:
            return Role::raw_text;
        default:
            return Role::container;
    }
    // clang-format on
}

void skip(std::string_view& rest, std::size_t count) {
    rest.remove_prefix(std::min(count, rest.size()));
}

/// Up to the ">" that ends the tag, passing over any inside a quoted value.
void skip_attributes(std::string_view& rest) {
    while (!rest.empty() && rest.front() != '>') {
        const bool quoted = rest.front() == '=' && rest.size() > 1 && (rest[1] == '"' || rest[1] == '\'');
        skip(rest, quoted ? rest.find(rest[1], 2) : 1);
    }
}

void skip_raw_text(std::string_view& rest, std::string_view name) {
    do {
        skip(rest, rest.find("</"));
        skip(rest, 2);
    } while (!rest.empty() && !text::starts_with_ignoring_ascii_case(rest, name));
}

/// The open elements, one byte each.
class OpenElements {
public:
    void open(GumboTag tag) { tags_ += static_cast<char>(tag); }
    void close(GumboTag tag) { keep(tags_.rfind(static_cast<char>(tag))); }

    void close_all_inside(GumboTag tag) {
        const std::size_t found = tags_.rfind(static_cast<char>(tag));
        if (found != std::string::npos) keep(found + 1);
    }

    [[nodiscard]] std::size_t depth() const { return tags_.size(); }

private:
    void keep(std::size_t count) { tags_.resize(std::min(count, tags_.size())); }

    std::string tags_;
};

/// Reads the tag whose "<" has just been passed.
void scan_tag(std::string_view& rest, OpenElements& elements) {
    const bool is_end = rest.starts_with('/');
    skip(rest, is_end ? 1 : 0);
    if (rest.empty() || !text::is_ascii_alpha(rest.front())) return;

    const std::string_view name = rest.substr(0, rest.find_first_of(tag_name_enders));
    const GumboTag tag = gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
    skip(rest, name.size());
    skip_attributes(rest);
    if (is_end) return elements.close(tag);
    switch (role_of(tag)) {
        case Role::container: return elements.open(tag);
        case Role::leaf: return;
        case Role::table_part: return elements.close_all_inside(GUMBO_TAG_TABLE);
        case Role::raw_text: return skip_raw_text(rest, name);
    }
}

}  // namespace

bool nests_too_deep(std::string_view page) {
    OpenElements elements;
    while (!page.empty() && elements.depth() <= max_depth) {
        skip(page, page.find('<'));
        skip(page, 1);
        if (page.starts_with("!--")) {
            skip(page, page.find("-->"));
        } else {
            scan_tag(page, elements);
        }
    }
    return elements.depth() > max_depth;
}

}  // namespace kova::html

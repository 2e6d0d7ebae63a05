#include "platform/html/nesting.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <gumbo.h>

#include "platform/text.hpp"

namespace kova::html {
namespace {

class TagSet {
public:
    constexpr TagSet(std::initializer_list<GumboTag> tags) { add(tags); }
    constexpr TagSet(const TagSet& base, std::initializer_list<GumboTag> more) : TagSet(base) { add(more); }

    [[nodiscard]] constexpr bool contains(GumboTag tag) const { return members_.at(tag); }

private:
    constexpr void add(std::initializer_list<GumboTag> tags) {
        for (const GumboTag tag : tags) members_.at(tag) = true;
    }

    std::array<bool, GUMBO_TAG_LAST + 1> members_{};
};

// clang-format off
/// Hold nothing, or are dropped wherever they stand in a body.
constexpr TagSet empty{
    GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BODY, GUMBO_TAG_BR,
    GUMBO_TAG_EMBED, GUMBO_TAG_HEAD, GUMBO_TAG_HR, GUMBO_TAG_HTML, GUMBO_TAG_IMAGE, GUMBO_TAG_IMG, GUMBO_TAG_INPUT,
    GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK, GUMBO_TAG_META, GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK,
    GUMBO_TAG_WBR};
/// Hold text only, up to their end tag.
constexpr TagSet raw_text{GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TITLE};
/// Reopened by the parser wherever text follows their being closed by another element's end.
constexpr TagSet formatting{
    GUMBO_TAG_A, GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM, GUMBO_TAG_FONT, GUMBO_TAG_I,
    GUMBO_TAG_NOBR, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_TT, GUMBO_TAG_U};
/// Stop the end tag of a plain element on its way down, and keep a misnested formatting element open.
constexpr TagSet special{
    GUMBO_TAG_ADDRESS, GUMBO_TAG_APPLET, GUMBO_TAG_AREA, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BASE,
    GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY, GUMBO_TAG_BR, GUMBO_TAG_BUTTON,
    GUMBO_TAG_CAPTION, GUMBO_TAG_CENTER, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP, GUMBO_TAG_DD, GUMBO_TAG_DETAILS,
    GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_DT, GUMBO_TAG_EMBED, GUMBO_TAG_FIELDSET,
    GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER, GUMBO_TAG_FORM, GUMBO_TAG_FRAME, GUMBO_TAG_FRAMESET,
    GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6, GUMBO_TAG_HEAD,
    GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_HR, GUMBO_TAG_HTML, GUMBO_TAG_IFRAME, GUMBO_TAG_IMG,
    GUMBO_TAG_INPUT, GUMBO_TAG_ISINDEX, GUMBO_TAG_LI, GUMBO_TAG_LINK, GUMBO_TAG_LISTING, GUMBO_TAG_MAIN,
    GUMBO_TAG_MARQUEE, GUMBO_TAG_MENU, GUMBO_TAG_MENUITEM, GUMBO_TAG_META, GUMBO_TAG_NAV, GUMBO_TAG_NOEMBED,
    GUMBO_TAG_NOFRAMES, GUMBO_TAG_NOSCRIPT, GUMBO_TAG_OBJECT, GUMBO_TAG_OL, GUMBO_TAG_P, GUMBO_TAG_PARAM,
    GUMBO_TAG_PLAINTEXT, GUMBO_TAG_PRE, GUMBO_TAG_SCRIPT, GUMBO_TAG_SECTION, GUMBO_TAG_SELECT, GUMBO_TAG_SOURCE,
    GUMBO_TAG_STYLE, GUMBO_TAG_SUMMARY, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TD, GUMBO_TAG_TEMPLATE,
    GUMBO_TAG_TEXTAREA, GUMBO_TAG_TFOOT, GUMBO_TAG_TH, GUMBO_TAG_THEAD, GUMBO_TAG_TITLE, GUMBO_TAG_TR,
    GUMBO_TAG_TRACK, GUMBO_TAG_UL, GUMBO_TAG_WBR, GUMBO_TAG_XMP};
/// Start a level of formatting elements of their own, which ends with them.
constexpr TagSet markers{
    GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TD, GUMBO_TAG_TEMPLATE,
    GUMBO_TAG_TH};
/// Where the parser's searches for an element stop.
constexpr TagSet table_scope{GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE};
constexpr TagSet default_scope{
    table_scope, {GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TD,
                  GUMBO_TAG_TH}};
constexpr TagSet button_scope{default_scope, {GUMBO_TAG_BUTTON}};
constexpr TagSet list_scope{default_scope, {GUMBO_TAG_OL, GUMBO_TAG_UL}};
/// Start tags that end an open paragraph first.
constexpr TagSet paragraph_enders{
    GUMBO_TAG_ADDRESS, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_CENTER, GUMBO_TAG_DD,
    GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV, GUMBO_TAG_DL, GUMBO_TAG_DT, GUMBO_TAG_FIELDSET,
    GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER, GUMBO_TAG_FORM, GUMBO_TAG_H1, GUMBO_TAG_H2,
    GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6, GUMBO_TAG_HEADER, GUMBO_TAG_HGROUP, GUMBO_TAG_HR,
    GUMBO_TAG_LI, GUMBO_TAG_LISTING, GUMBO_TAG_MAIN, GUMBO_TAG_MENU, GUMBO_TAG_NAV, GUMBO_TAG_OL, GUMBO_TAG_P,
    GUMBO_TAG_PRE, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_UL, GUMBO_TAG_XMP};
/// End tags that close their element, and whatever stands above it, only when it is in scope.
constexpr TagSet scoped_ends{
    GUMBO_TAG_ADDRESS, GUMBO_TAG_APPLET, GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_BLOCKQUOTE,
    GUMBO_TAG_BUTTON, GUMBO_TAG_CENTER, GUMBO_TAG_DD, GUMBO_TAG_DETAILS, GUMBO_TAG_DIR, GUMBO_TAG_DIV,
    GUMBO_TAG_DL, GUMBO_TAG_DT, GUMBO_TAG_FIELDSET, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE, GUMBO_TAG_FOOTER,
    GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6, GUMBO_TAG_HEADER,
    GUMBO_TAG_HGROUP, GUMBO_TAG_LISTING, GUMBO_TAG_MAIN, GUMBO_TAG_MARQUEE, GUMBO_TAG_MENU, GUMBO_TAG_NAV,
    GUMBO_TAG_OBJECT, GUMBO_TAG_OL, GUMBO_TAG_PRE, GUMBO_TAG_SECTION, GUMBO_TAG_SELECT, GUMBO_TAG_SUMMARY,
    GUMBO_TAG_UL};
constexpr TagSet table_parts{
    GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP, GUMBO_TAG_TBODY, GUMBO_TAG_TD, GUMBO_TAG_TFOOT,
    GUMBO_TAG_TH, GUMBO_TAG_THEAD, GUMBO_TAG_TR};
/// Where a table's rows go: text there is whitespace, or is moved out of the table.
constexpr TagSet table_context{GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD, GUMBO_TAG_TR};
constexpr TagSet headings{GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6};
// clang-format on

constexpr std::string_view html_whitespace = " \t\n\f\r";

/// Reopening an element costs the parser a copy of it and its attributes, which takes as long as this many steps.
constexpr std::size_t reopening_steps = 64;
/// The parser gives a misnested formatting element this many tries.
constexpr std::size_t adoption_rounds = 8;
/// The parser keeps no more than this many formatting elements alike, by tag and attributes, in one level.
constexpr std::size_t most_alike = 3;
/// The html and body elements, which every page has below its own.
constexpr std::size_t implied_depth = 2;

/// The parser's open elements and its list of formatting elements, as far as their sizes and its walks through them
/// go. Where a rule is simplified or left out, what is kept errs towards more open elements; and where the parser
/// searches, the work counted is at least what it walks.
class ParserModel {
public:
    void start_tag(GumboTag tag, std::string_view attributes);
    void end_tag(GumboTag tag);
    void text(std::string_view run);

    [[nodiscard]] ParseCost cost() const { return {.depth = deepest_, .work = work_}; }

private:
    static constexpr std::uint32_t no_entry = std::numeric_limits<std::uint32_t>::max();
    static constexpr GumboTag marker = GUMBO_TAG_LAST;

    struct Open {
        GumboTag tag;
        /// Its entry in the list of formatting elements, or the marker that it started there.
        std::uint32_t entry = no_entry;
    };

    struct Entry {
        GumboTag tag;
        std::string_view attributes;
        /// How far from the bottom its element was opened, and so how far at most the parser walks up to find it.
        std::size_t height = 0;
        /// False once another element's end has closed it, until the parser reopens it.
        bool open = true;
    };

    [[nodiscard]] std::size_t depth() const { return stack_.size() + implied_depth; }
    [[nodiscard]] bool in_table_context() const { return !stack_.empty() && table_context.contains(stack_.back().tag); }
    /// Every search of the parser through its open elements stops at the nearest table at the latest.
    [[nodiscard]] std::size_t to_nearest_table() const {
        return tables_.empty() ? depth() : stack_.size() - tables_.back();
    }
    void charge(std::size_t steps) { work_ += steps; }

    void push(GumboTag tag, std::string_view attributes = {});
    void pop_to(std::size_t size);
    /// Takes an element out from among the open elements, leaving open those above it.
    void take_out(std::size_t position);
    [[nodiscard]] std::optional<std::size_t> find_in_scope(GumboTag tag, const TagSet& boundaries) const;

    void start_table_part(GumboTag tag);
    void close_paragraph();
    void close_list_item(std::initializer_list<GumboTag> kinds);
    void close_any(GumboTag tag);
    void end_form();

    [[nodiscard]] std::optional<std::size_t> last_listed(GumboTag tag);
    [[nodiscard]] bool adopt(GumboTag tag);
    [[nodiscard]] std::optional<std::size_t> find_entry_in_scope(std::size_t entry) const;
    void move_above_block(std::size_t element, std::size_t block);
    void keep_few_alike(GumboTag tag, std::string_view attributes);
    void reconstruct();
    /// Takes an entry off the list; its element, if open, stays open.
    void unlist(std::size_t entry);

    std::vector<Open> stack_;
    std::vector<Entry> entries_;
    /// Where the open tables and templates stand in the stack.
    std::vector<std::size_t> tables_;
    bool form_open_ = false;
    std::size_t deepest_ = implied_depth;
    std::size_t work_ = 0;
};

void ParserModel::start_tag(GumboTag tag, std::string_view attributes) {
    charge(1 + to_nearest_table());
    // A table where rows go ends the one before.
    if (tag == GUMBO_TAG_TABLE && in_table_context()) pop_to(tables_.back());
    if (table_parts.contains(tag)) return start_table_part(tag);

    if (tag == GUMBO_TAG_A) std::ignore = adopt(tag);
    if (tag == GUMBO_TAG_NOBR && find_in_scope(tag, default_scope)) std::ignore = adopt(tag);
    if (tag == GUMBO_TAG_LI) close_list_item({GUMBO_TAG_LI});
    if (tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT) close_list_item({GUMBO_TAG_DD, GUMBO_TAG_DT});
    if (paragraph_enders.contains(tag)) {
        close_paragraph();
    } else {
        reconstruct();
    }

    const GumboTag current = stack_.empty() ? GUMBO_TAG_HTML : stack_.back().tag;
    if (headings.contains(tag) && headings.contains(current)) pop_to(stack_.size() - 1);
    if ((tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) && current == GUMBO_TAG_OPTION) {
        pop_to(stack_.size() - 1);
    }
    if (tag == GUMBO_TAG_BUTTON) {
        if (const auto button = find_in_scope(tag, default_scope)) pop_to(*button);
    }
    if (tag == GUMBO_TAG_FORM && std::exchange(form_open_, true)) return;
    if (!empty.contains(tag)) push(tag, attributes);
}

void ParserModel::end_tag(GumboTag tag) {
    charge(1 + to_nearest_table());
    if (formatting.contains(tag)) {
        if (!adopt(tag)) close_any(tag);
        return;
    }
    if (tag == GUMBO_TAG_FORM) return end_form();

    const TagSet* boundaries = nullptr;
    if (tag == GUMBO_TAG_P) boundaries = &button_scope;
    if (tag == GUMBO_TAG_LI) boundaries = &list_scope;
    if (scoped_ends.contains(tag)) boundaries = &default_scope;
    if (tag == GUMBO_TAG_TABLE || table_parts.contains(tag)) boundaries = &table_scope;
    if (boundaries == nullptr) return close_any(tag);
    if (const auto element = find_in_scope(tag, *boundaries)) pop_to(*element);
}

void ParserModel::text(std::string_view run) {
    if (run.empty()) return;
    const bool blank = run.find_first_not_of(html_whitespace) == std::string_view::npos;
    if (blank && in_table_context()) return;
    reconstruct();
    charge(1);
    // For each character, the parser looks for the last formatting element among its open elements, from the bottom.
    if (!entries_.empty() && entries_.back().tag != marker) charge(run.size() * entries_.back().height);
}

void ParserModel::push(GumboTag tag, std::string_view attributes) {
    std::uint32_t entry = no_entry;
    if (formatting.contains(tag)) {
        keep_few_alike(tag, attributes);
        entry = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({.tag = tag, .attributes = attributes, .height = depth() + 1});
    } else if (markers.contains(tag)) {
        entry = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({.tag = marker});
    }
    if (tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TEMPLATE) tables_.push_back(stack_.size());
    stack_.push_back({tag, entry});
    deepest_ = std::max(deepest_, depth());
}

void ParserModel::pop_to(std::size_t size) {
    while (stack_.size() > size) {
        const Open top = stack_.back();
        stack_.pop_back();
        if (top.tag == GUMBO_TAG_TABLE || top.tag == GUMBO_TAG_TEMPLATE) tables_.pop_back();
        if (top.entry >= entries_.size()) continue;
        if (entries_[top.entry].tag == marker) {
            entries_.resize(top.entry);
        } else {
            entries_[top.entry].open = false;
        }
    }
}

void ParserModel::take_out(std::size_t position) {
    // The parser looks for it from the bottom, then moves down all that stands above it.
    charge(depth());
    stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t& table : tables_) table -= table > position ? 1 : 0;
}

std::optional<std::size_t> ParserModel::find_in_scope(GumboTag tag, const TagSet& boundaries) const {
    for (std::size_t position = stack_.size(); position-- > 0;) {
        if (stack_[position].tag == tag) return position;
        if (boundaries.contains(stack_[position].tag)) return std::nullopt;
    }
    return std::nullopt;
}

void ParserModel::start_table_part(GumboTag tag) {
    // Outside a table, the parser drops them; inside, it closes what the previous part left open and fills in the
    // parts that the page leaves out.
    if (tables_.empty() || stack_[tables_.back()].tag != GUMBO_TAG_TABLE) return;
    pop_to(tables_.back() + 1);
    switch (tag) {
        case GUMBO_TAG_COL: return push(GUMBO_TAG_COLGROUP);
        case GUMBO_TAG_TR: push(GUMBO_TAG_TBODY); return push(tag);
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
            push(GUMBO_TAG_TBODY);
            push(GUMBO_TAG_TR);
            return push(tag);
        default: return push(tag);
    }
}

void ParserModel::close_paragraph() {
    if (const auto paragraph = find_in_scope(GUMBO_TAG_P, button_scope)) pop_to(*paragraph);
}

void ParserModel::close_list_item(std::initializer_list<GumboTag> kinds) {
    for (std::size_t position = stack_.size(); position-- > 0;) {
        const GumboTag tag = stack_[position].tag;
        if (std::ranges::find(kinds, tag) != kinds.end()) return pop_to(position);
        if (special.contains(tag) && tag != GUMBO_TAG_ADDRESS && tag != GUMBO_TAG_DIV && tag != GUMBO_TAG_P) return;
    }
}

void ParserModel::close_any(GumboTag tag) {
    for (std::size_t position = stack_.size(); position-- > 0;) {
        if (stack_[position].tag == tag) return pop_to(position);
        if (special.contains(stack_[position].tag)) return;
    }
}

void ParserModel::end_form() {
    // The parser takes out the form alone, leaving open what stands above it.
    if (!std::exchange(form_open_, false)) return;
    if (const auto form = find_in_scope(GUMBO_TAG_FORM, default_scope)) take_out(*form);
}

std::optional<std::size_t> ParserModel::last_listed(GumboTag tag) {
    for (std::size_t entry = entries_.size(); entry-- > 0;) {
        charge(1);
        if (entries_[entry].tag == marker) return std::nullopt;
        if (entries_[entry].tag == tag) return entry;
    }
    return std::nullopt;
}

/// What the parser does for a formatting element's end, and before opening a link or a nobr: false when the list
/// holds no such element.
bool ParserModel::adopt(GumboTag tag) {
    for (std::size_t round = 0; round < adoption_rounds; ++round) {
        const auto entry = last_listed(tag);
        if (!entry) return round > 0;
        if (!entries_[*entry].open) {
            unlist(*entry);
            return true;
        }
        charge(depth());
        const auto element = find_entry_in_scope(*entry);
        if (!element) return true;
        const auto block =
            std::ranges::find_if(stack_.begin() + static_cast<std::ptrdiff_t>(*element + 1), stack_.end(),
                                 [](const Open& open) { return special.contains(open.tag); });
        if (block == stack_.end()) {
            pop_to(*element);
            unlist(*entry);
            return true;
        }
        move_above_block(*element, static_cast<std::size_t>(block - stack_.begin()));
    }
    return true;
}

std::optional<std::size_t> ParserModel::find_entry_in_scope(std::size_t entry) const {
    for (std::size_t position = stack_.size(); position-- > 0;) {
        if (stack_[position].entry == entry) return position;
        if (default_scope.contains(stack_[position].tag)) return std::nullopt;
    }
    return std::nullopt;
}

/// A formatting element with a block above it, such as a paragraph, ends up just above that block: the parser
/// leaves out the plain elements between the two and keeps the formatting elements there.
void ParserModel::move_above_block(std::size_t element, std::size_t block) {
    const Open moved = stack_[element];
    for (std::size_t position = block; position-- > element + 1;) {
        if (stack_[position].entry != no_entry) continue;
        take_out(position);
        --block;
    }
    take_out(element);
    stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(block), moved);
    for (std::size_t& table : tables_) table += table >= block ? 1 : 0;
}

void ParserModel::keep_few_alike(GumboTag tag, std::string_view attributes) {
    std::size_t alike = 0;
    std::size_t earliest = 0;
    for (std::size_t entry = entries_.size(); entry-- > 0;) {
        charge(1);
        const Entry& candidate = entries_[entry];
        if (candidate.tag == marker) break;
        if (candidate.tag == tag && candidate.attributes == attributes) {
            ++alike;
            earliest = entry;
        }
    }
    if (alike >= most_alike) unlist(earliest);
}

/// Reopens, on top, the formatting elements of the current level that other elements' ends have closed.
void ParserModel::reconstruct() {
    std::size_t first = entries_.size();
    for (; first > 0; --first) {
        const Entry& entry = entries_[first - 1];
        if (entry.open || entry.tag == marker) break;
        charge(1);
    }
    for (std::size_t entry = first; entry < entries_.size(); ++entry) {
        charge(reopening_steps);
        entries_[entry].open = true;
        entries_[entry].height = depth() + 1;
        stack_.push_back({entries_[entry].tag, static_cast<std::uint32_t>(entry)});
    }
    deepest_ = std::max(deepest_, depth());
}

void ParserModel::unlist(std::size_t entry) {
    charge(depth());
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(entry));
    for (Open& open : stack_) {
        if (open.entry == entry) {
            open.entry = no_entry;
        } else if (open.entry != no_entry && open.entry > entry) {
            --open.entry;
        }
    }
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

/// Past the end tag of the element whose start has just been read.
void skip_raw_text(std::string_view& rest, std::string_view name) {
    do {
        skip(rest, rest.find("</"));
        skip(rest, 2);
    } while (!rest.empty() && !text::starts_with_ignoring_ascii_case(rest, name));
    skip(rest, rest.find('>'));
    skip(rest, 1);
}

/// Reads the tag whose "<" has just been passed.
void scan_tag(std::string_view& rest, ParserModel& parser) {
    const bool is_end = rest.starts_with('/');
    skip(rest, is_end ? 1 : 0);
    if (rest.empty() || !text::is_ascii_alpha(rest.front())) return;

    const std::string_view name = rest.substr(0, rest.find_first_of(tag_name_enders));
    const GumboTag tag = gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
    skip(rest, name.size());
    const std::string_view after_name = rest;
    skip_attributes(rest);
    const std::string_view attributes = after_name.substr(0, after_name.size() - rest.size());
    skip(rest, 1);

    if (is_end) return parser.end_tag(tag);
    if (raw_text.contains(tag)) return skip_raw_text(rest, name);
    parser.start_tag(tag, attributes);
}

}  // namespace

ParseCost parse_cost(std::string_view page) {
    ParserModel parser;
    while (!page.empty() && !parser.cost().too_high()) {
        const std::size_t tag = page.find('<');
        parser.text(page.substr(0, tag));
        skip(page, tag);
        skip(page, 1);
        if (page.starts_with("!--")) {
            skip(page, page.find("-->"));
            skip(page, 3);
        } else {
            scan_tag(page, parser);
        }
    }
    return parser.cost();
}

}  // namespace kova::html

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
    GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_FRAMESET, GUMBO_TAG_HEAD, GUMBO_TAG_HR, GUMBO_TAG_HTML,
    GUMBO_TAG_IMAGE, GUMBO_TAG_IMG, GUMBO_TAG_INPUT, GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK, GUMBO_TAG_MENUITEM,
    GUMBO_TAG_META, GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR};
/// Read by the parser's rules for a page's head wherever they stand, and so never reopen formatting elements.
constexpr TagSet head_elements{
    GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_LINK, GUMBO_TAG_MENUITEM, GUMBO_TAG_META,
    GUMBO_TAG_NOFRAMES, GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_TEMPLATE, GUMBO_TAG_TITLE};
/// What a noscript in a page's head may hold.
constexpr TagSet noscript_in_head{
    GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_LINK, GUMBO_TAG_META, GUMBO_TAG_NOFRAMES, GUMBO_TAG_STYLE};
/// In a body, set the parser against replacing it with a frameset; a field does unless it is hidden.
constexpr TagSet frameset_closers{
    GUMBO_TAG_APPLET, GUMBO_TAG_AREA, GUMBO_TAG_BR, GUMBO_TAG_BUTTON, GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_EMBED,
    GUMBO_TAG_HR, GUMBO_TAG_IFRAME, GUMBO_TAG_IMAGE, GUMBO_TAG_IMG, GUMBO_TAG_ISINDEX, GUMBO_TAG_KEYGEN,
    GUMBO_TAG_LI, GUMBO_TAG_LISTING, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_PRE, GUMBO_TAG_SELECT,
    GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_WBR, GUMBO_TAG_XMP};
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
    GUMBO_TAG_PLAINTEXT, GUMBO_TAG_PRE, GUMBO_TAG_SECTION, GUMBO_TAG_SUMMARY, GUMBO_TAG_UL, GUMBO_TAG_XMP};
/// What the parser closes of itself before some end tags, for as long as one is the current element.
constexpr TagSet implied_ends{
    GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_LI, GUMBO_TAG_OPTGROUP, GUMBO_TAG_OPTION, GUMBO_TAG_P, GUMBO_TAG_RB,
    GUMBO_TAG_RP, GUMBO_TAG_RT, GUMBO_TAG_RTC};
/// Start tags before which the parser does not reopen formatting elements, beyond those that end a paragraph and
/// those of a head.
constexpr TagSet without_reopening{
    GUMBO_TAG_FRAME, GUMBO_TAG_HEAD, GUMBO_TAG_IFRAME, GUMBO_TAG_NOEMBED, GUMBO_TAG_PARAM, GUMBO_TAG_RB, GUMBO_TAG_RP, GUMBO_TAG_RT, GUMBO_TAG_RTC,
    GUMBO_TAG_SOURCE, GUMBO_TAG_TABLE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TRACK};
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
/// Close a select that stands in a table, and are read again after it.
constexpr TagSet select_in_table_enders{
    GUMBO_TAG_CAPTION, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TD, GUMBO_TAG_TFOOT, GUMBO_TAG_TH,
    GUMBO_TAG_THEAD, GUMBO_TAG_TR};
/// Where a table's rows go: text there is whitespace, or is moved out of the table.
constexpr TagSet table_context{GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD, GUMBO_TAG_TR};
constexpr TagSet headings{GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6};
// clang-format on

constexpr std::string_view html_whitespace = " \t\n\f\r";
/// Blanks and the null characters that the parser drops: text of these alone leaves it free to take a frameset, and
/// stays in a table.
constexpr std::string_view whitespace_or_null{" \t\n\f\r\0", 6};

[[nodiscard]] constexpr bool is_html_whitespace(char c) {
    return html_whitespace.contains(c);
}

/// Reopening an element costs the parser a copy of it, which takes as long as this many steps, and then a copy of
/// each attribute.
constexpr std::size_t reopening_steps = 64;
constexpr std::size_t attribute_copy_steps = 32;
/// How many bytes of names the parser's comparisons and copies go through in a step.
constexpr std::size_t bytes_per_step = 16;
/// The parser gives a misnested formatting element this many tries, and copies at most this many of the formatting
/// elements that stand between it and the block in each.
constexpr std::size_t adoption_rounds = 8;
constexpr std::size_t most_copied_between = 3;
/// The parser keeps no more than this many formatting elements alike, by tag and attributes, in one level.
constexpr std::size_t most_alike = 3;
/// The html and body elements, which every page has below its own, and the head beside the body.
constexpr std::size_t implied_depth = 2;
constexpr std::size_t implied_elements = 3;
/// A form with rules, a label and a field: what the parser makes of an isindex beyond the element itself.
constexpr std::size_t isindex_elements = 4;
constexpr std::size_t isindex_attributes = 2;

/// How the parser's tokenizer reads what follows a start tag, as its tree builder tells it.
enum class TextKind : std::uint8_t {
    markup,
    /// Text with character references up to the element's end tag, as in a title.
    escapable,
    /// Text up to the element's end tag.
    raw,
    /// Text up to the script's end tag, which the tokenizer does not see after `<!--<script>` until `-->` or
    /// `</script>`.
    script,
    /// Text up to the end of the page.
    plain,
};

[[nodiscard]] constexpr TextKind text_kind(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_TEXTAREA: return TextKind::escapable;
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_XMP: return TextKind::raw;
        case GUMBO_TAG_SCRIPT: return TextKind::script;
        case GUMBO_TAG_PLAINTEXT: return TextKind::plain;
        default: return TextKind::markup;
    }
}

/// A tag as the parser's tokenizer hands it on.
struct Token {
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    /// Its attributes as written, which tell alike formatting elements apart.
    std::string_view attributes;
    std::size_t attribute_count = 0;
    std::size_t name_bytes = 0;
    /// The value of its first "type" attribute as written, which tells a hidden field.
    std::optional<std::string_view> type;
    /// For a formatting element: the names and values of its attributes as written, which tell alike ones apart.
    std::vector<std::pair<std::string_view, std::string_view>> named_values;
};

/// A formatting element's attributes as the parser compares them: names in lower case, the first of each name only,
/// in any order. Values that hold a character reference or characters that the parser replaces may be read alike
/// although written otherwise, which the scan cannot tell.
struct AlikeKey {
    std::string names;
    std::string values;
    bool uncertain_values = false;
    /// Names that the parser rewrites leave uncertain whether any other element is alike.
    bool uncertain_names = false;

    [[nodiscard]] bool maybe_alike(const AlikeKey& other) const {
        if (uncertain_names || other.uncertain_names) return true;
        return names == other.names && (uncertain_values || other.uncertain_values);
    }
};

AlikeKey alike_key(const Token& token) {
    auto named_values = token.named_values;
    for (auto& [name, value] : named_values) {
        if (name.contains('\0') || !text::is_valid_utf8(name)) return {.uncertain_names = true};
    }
    std::ranges::stable_sort(named_values, [](const auto& a, const auto& b) {
        return std::ranges::lexicographical_compare(a.first, b.first, {}, text::to_ascii_lower, text::to_ascii_lower);
    });
    AlikeKey key;
    for (std::size_t index = 0; index < named_values.size(); ++index) {
        const auto& [name, value] = named_values[index];
        if (index > 0 && text::equals_ignoring_ascii_case(name, named_values[index - 1].first)) continue;
        key.names.append(text::ascii_lower(name)).push_back('\0');
        key.values.append(value).push_back('\0');
        key.uncertain_values = key.uncertain_values ||
                               value.find_first_of(std::string_view("&\r\0", 3)) != std::string_view::npos ||
                               !text::is_valid_utf8(value);
    }
    return key;
}

/// The attributes that the parser gathers on the html or the body element from repeated tags.
struct MergedAttributes {
    std::size_t count = 0;
    std::size_t name_bytes = 0;
};

/// The parser's open elements and its list of formatting elements, as far as their sizes and its walks through them
/// go, and its insertion mode as far as it decides how the tokenizer reads on. Where a rule is simplified or left
/// out, what is kept errs towards more open elements and more elements made; and where the parser searches, the work
/// counted is at least what it walks. What the tokenizer reads after a tag must match the parser's exactly, or the
/// scan would skip markup that the parser reads.
class ParserModel {
public:
    explicit ParserModel(Context context)
        : phase_(context == Context::body ? Phase::body : Phase::head),
          fragment_(context == Context::body),
          quirks_(fragment_ ? std::optional(false) : std::nullopt) {}

    /// Where the tokenizer goes on after the tag.
    [[nodiscard]] TextKind start_tag(const Token& token);
    void end_tag(const Token& token);
    /// The end tag of the element whose text the tokenizer has read since its start tag.
    void end_text() { pop_to(stack_.size() - 1); }
    void text(std::string_view run);
    /// A doctype, whole, which decides the parser's quirks mode where it comes first.
    void doctype(std::string_view declaration);
    void charge(std::size_t steps) { work_ += steps; }

    [[nodiscard]] ParseCost cost() const {
        return {.depth = deepest_,
                .work = work_,
                .elements = elements_,
                .attributes = attributes_,
                .unforeseen = unforeseen_};
    }

private:
    static constexpr std::uint32_t no_entry = std::numeric_limits<std::uint32_t>::max();
    static constexpr GumboTag marker = GUMBO_TAG_LAST;
    static constexpr std::uint32_t no_select = std::numeric_limits<std::uint32_t>::max();

    /// Before the body, where start tags go to the head or open the body; in it; or in a frameset that replaced it,
    /// from which the parser never leaves.
    enum class Phase : std::uint8_t { head, body, frames };
    /// The parser's insertion modes, as far as they tell apart how tags are read.
    enum class Mode : std::uint8_t { head, body, select, select_in_table, template_start, template_columns, frames };
    /// What a template holds, as its first start tag tells the parser: with columns, it takes nothing else; with a
    /// table's parts, rows or cells, it takes those as a table, a table's body or a row would.
    enum class Content : std::uint8_t { undecided, columns, table, rows, cells, other };
    enum class Verdict : std::uint8_t { yes, no, unknown };

    struct Open {
        GumboTag tag;
        /// Its entry in the list of formatting elements, or the marker that it started there.
        std::uint32_t entry = no_entry;
        /// For a template.
        Content content = Content::undecided;
        /// For a select: whether the parser reads it as standing in a table.
        bool in_table = false;
        /// Whether the parser, with this element current, reads on in a table's modes for rows: as it follows from the
        /// nearest table part, cell or template below.
        bool rows = false;
        /// How deep it stands in the parser's tree, at most: elements taken out from below it may still hold it.
        std::size_t level = 0;
        /// Where the select stands that it is, or that holds it through options alone.
        std::uint32_t select = no_select;
    };

    struct Entry {
        GumboTag tag;
        std::string_view attributes;
        AlikeKey alike;
        std::size_t attribute_count = 0;
        /// How far from the bottom its element was opened, and so how far at most the parser walks up to find it.
        std::size_t height = 0;
        /// False once another element's end has closed it, until the parser reopens it.
        bool open = true;
    };

    [[nodiscard]] std::size_t depth() const { return stack_.size() + implied_depth; }
    /// How deep in the parser's tree what comes next goes at most.
    [[nodiscard]] std::size_t next_level() const { return (stack_.empty() ? implied_depth : stack_.back().level) + 1; }
    [[nodiscard]] bool in_table_context() const { return !stack_.empty() && table_context.contains(stack_.back().tag); }
    /// Every search of the parser through its open elements stops at the nearest table at the latest.
    [[nodiscard]] std::size_t to_nearest_table() const {
        return tables_.empty() ? depth() : stack_.size() - tables_.back();
    }
    /// Where rows go, as opposed to a body: in a table, or in a template that its first start tag made one of rows.
    [[nodiscard]] bool rows_go_here() const;
    [[nodiscard]] static bool holds_rows(const Open& open) {
        return open.content == Content::table || open.content == Content::rows || open.content == Content::cells;
    }
    /// Whether the parser reads on in a table's modes for rows, where it takes text aside and a table ends the one
    /// before, as its mode follows from the open elements.
    [[nodiscard]] bool rows_mode() const;
    [[nodiscard]] static bool reads_rows(const Open& open, bool below);
    /// The select that the parser reads tags for, found from the top over its options.
    [[nodiscard]] std::optional<std::size_t> open_select() const;
    [[nodiscard]] Mode mode() const;
    /// Any token but a doctype, a comment or blanks sets quirks mode where no doctype came first.
    [[nodiscard]] bool quirks() const { return quirks_.value_or(true); }
    void leave_initial_mode() { quirks_ = quirks(); }
    void reach(std::size_t height) { deepest_ = std::max(deepest_, height); }

    [[nodiscard]] TextKind start(const Token& token);
    [[nodiscard]] TextKind start_in_head(const Token& token);
    [[nodiscard]] TextKind start_in_body(const Token& token);
    [[nodiscard]] TextKind start_in_select(const Token& token, bool in_table);
    [[nodiscard]] TextKind start_in_template(const Token& token);
    [[nodiscard]] TextKind start_in_frames(GumboTag tag);
    [[nodiscard]] TextKind start_head_element(const Token& token);
    void end(const Token& token);
    void end_in_head(const Token& token);
    void end_in_body(const Token& token);
    void end_in_select(const Token& token, bool in_table);
    void end_in_frames(GumboTag tag);

    void push(GumboTag tag, const Token& token);
    /// An element that the parser fills in where the page leaves it out.
    void push_implied(GumboTag tag) {
        push(tag, Token{.tag = tag});
        ++elements_;
    }
    /// Whether closing elements takes the parser's list of formatting elements back to before the last level begun:
    /// it does so once where it closes a cell or caption, or for the end tag of an element that begins a level. An
    /// element that begins a level but is closed otherwise, as by a table's end, leaves its level listed.
    enum class Markers : std::uint8_t { keep, clear_after_cell, clear };
    void pop_to(std::size_t size, Markers markers = Markers::keep);
    void clear_to_marker();
    /// Takes an element out from among the open elements, leaving open those above it.
    void take_out(std::size_t position);
    [[nodiscard]] std::optional<std::size_t> find_in_scope(GumboTag tag, const TagSet& boundaries) const;
    void merge_attributes(const Token& token, MergedAttributes& onto);

    /// A group of columns, current, holds nothing but columns and blanks: anything else closes it first.
    void close_column_group() {
        if (!stack_.empty() && stack_.back().tag == GUMBO_TAG_COLGROUP) pop_to(stack_.size() - 1);
    }
    void start_table_part(GumboTag tag);
    void start_isindex();
    void close_paragraph();
    void close_list_item(std::initializer_list<GumboTag> kinds);
    void close_any(GumboTag tag);
    void end_form();
    void end_template();
    void end_table_in_template();
    void enter_frames();
    void swap_body_for_frameset();
    /// Whether an input is a hidden field, which leaves the parser free to take a frameset.
    [[nodiscard]] static Verdict is_hidden(const Token& token);
    void close_frameset_door(Verdict closes);

    [[nodiscard]] std::optional<std::size_t> last_listed(GumboTag tag);
    /// Where an entry's element stands among the open elements, if it is open.
    [[nodiscard]] std::optional<std::size_t> position_of(std::size_t entry);
    void adopt(GumboTag tag);
    void adopt_into_block(std::size_t formatting, std::size_t block);
    void keep_few_alike(const Token& token, const AlikeKey& key);
    void reconstruct();
    /// The parser's copy of a formatting element, as it reopens or moves it.
    void copy(const Entry& entry);
    /// Takes an entry off the list; its element, if open, stays open.
    void unlist(std::size_t entry);
    void list_at(std::size_t index, const Entry& entry);

    std::vector<Open> stack_;
    std::vector<Entry> entries_;
    /// Where the open tables and templates stand in the stack.
    std::vector<std::size_t> tables_;
    std::size_t templates_ = 0;
    Phase phase_;
    bool fragment_;
    /// Unknown until the first token that is not a comment or blanks; never set for a piece of a body.
    std::optional<bool> quirks_;
    bool form_open_ = false;
    /// Whether the parser would still replace the body with a frameset.
    Verdict frameset_ok_ = Verdict::yes;
    /// Once the frameset that replaced the body has been closed, the parser takes no other.
    bool frames_closed_ = false;
    MergedAttributes html_attributes_;
    MergedAttributes body_attributes_;
    std::size_t deepest_ = implied_depth;
    std::size_t work_ = 0;
    std::size_t elements_ = implied_elements;
    std::size_t attributes_ = 0;
    bool unforeseen_ = false;
};

bool ParserModel::rows_go_here() const {
    if (tables_.empty()) return false;
    const Open& boundary = stack_[tables_.back()];
    return boundary.tag == GUMBO_TAG_TABLE || holds_rows(boundary);
}

bool ParserModel::rows_mode() const {
    return !stack_.empty() && stack_.back().rows;
}

bool ParserModel::reads_rows(const Open& open, bool below) {
    switch (open.tag) {
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH: return false;
        case GUMBO_TAG_COLGROUP:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_TFOOT:
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TR: return true;
        case GUMBO_TAG_TEMPLATE: return holds_rows(open);
        default: return below;
    }
}

std::optional<std::size_t> ParserModel::open_select() const {
    if (stack_.empty() || stack_.back().select == no_select) return std::nullopt;
    return stack_.back().select;
}

ParserModel::Mode ParserModel::mode() const {
    if (phase_ == Phase::frames) return Mode::frames;
    if (!stack_.empty() && stack_.back().tag == GUMBO_TAG_TEMPLATE) {
        if (stack_.back().content == Content::undecided) return Mode::template_start;
        if (stack_.back().content == Content::columns) return Mode::template_columns;
    }
    if (const auto select = open_select()) return stack_[*select].in_table ? Mode::select_in_table : Mode::select;
    return phase_ == Phase::head && templates_ == 0 ? Mode::head : Mode::body;
}

TextKind ParserModel::start_tag(const Token& token) {
    leave_initial_mode();
    ++elements_;
    attributes_ += token.attribute_count;
    charge(1 + to_nearest_table());
    return start(token);
}

/// Reads a start tag in the current mode, as the parser does again for some after leaving a mode.
TextKind ParserModel::start(const Token& token) {
    switch (mode()) {
        case Mode::head: return start_in_head(token);
        case Mode::body: return start_in_body(token);
        case Mode::select: return start_in_select(token, false);
        case Mode::select_in_table: return start_in_select(token, true);
        case Mode::template_start: return start_in_template(token);
        case Mode::template_columns:
            if (token.tag == GUMBO_TAG_COL) reach(next_level());
            return token.tag == GUMBO_TAG_TEMPLATE ? start_head_element(token) : TextKind::markup;
        case Mode::frames: return start_in_frames(token.tag);
    }
    return TextKind::markup;
}

TextKind ParserModel::start_in_head(const Token& token) {
    const GumboTag tag = token.tag;
    if (!stack_.empty() && stack_.back().tag == GUMBO_TAG_NOSCRIPT) {
        if (noscript_in_head.contains(tag)) return start_head_element(token);
        if (tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_NOSCRIPT) return TextKind::markup;
        if (tag != GUMBO_TAG_HTML) pop_to(stack_.size() - 1);
    }
    switch (tag) {
        case GUMBO_TAG_HTML: merge_attributes(token, html_attributes_); return TextKind::markup;
        case GUMBO_TAG_HEAD: return TextKind::markup;
        case GUMBO_TAG_NOSCRIPT: push(tag, token); return TextKind::markup;
        case GUMBO_TAG_FRAMESET: enter_frames(); return TextKind::markup;
        case GUMBO_TAG_BODY:
            phase_ = Phase::body;
            frameset_ok_ = Verdict::no;
            merge_attributes(token, body_attributes_);
            return TextKind::markup;
        default: break;
    }
    if (head_elements.contains(tag)) return start_head_element(token);
    // Anything else opens the body.
    pop_to(0);
    phase_ = Phase::body;
    return start(token);
}

TextKind ParserModel::start_in_body(const Token& token) {
    const GumboTag tag = token.tag;
    if (tag != GUMBO_TAG_COL && tag != GUMBO_TAG_TEMPLATE && tag != GUMBO_TAG_HTML) close_column_group();
    // Where rows go, the parser looks through all its open elements for where to put anything else.
    if (in_table_context() && !table_parts.contains(tag)) charge(depth());
    if (frameset_closers.contains(tag)) close_frameset_door(Verdict::yes);
    if (tag == GUMBO_TAG_INPUT) close_frameset_door(is_hidden(token) == Verdict::yes ? Verdict::no : Verdict::unknown);
    switch (tag) {
        case GUMBO_TAG_HTML:
            if (templates_ == 0) merge_attributes(token, html_attributes_);
            return TextKind::markup;
        case GUMBO_TAG_BODY:
            if (!fragment_ && templates_ == 0) {
                frameset_ok_ = Verdict::no;
                merge_attributes(token, body_attributes_);
            }
            return TextKind::markup;
        case GUMBO_TAG_FRAMESET: swap_body_for_frameset(); return TextKind::markup;
        case GUMBO_TAG_ISINDEX: start_isindex(); return TextKind::markup;
        default: break;
    }
    if (head_elements.contains(tag)) return start_head_element(token);
    if (rows_mode() && (tag == GUMBO_TAG_FORM || tag == GUMBO_TAG_INPUT)) {
        // Where rows go, the parser makes a form or a hidden field empty, in place, without reopening anything.
        const Verdict hidden = tag == GUMBO_TAG_INPUT ? is_hidden(token) : Verdict::yes;
        if (hidden == Verdict::unknown) unforeseen_ = true;
        if (tag == GUMBO_TAG_FORM && (templates_ > 0 || std::exchange(form_open_, true))) return TextKind::markup;
        if (hidden == Verdict::yes) {
            reach(next_level());
            return TextKind::markup;
        }
    }

    // A table where rows go ends the one before; in a template of rows, which has no table, it is dropped.
    if (tag == GUMBO_TAG_TABLE && rows_mode()) {
        if (stack_[tables_.back()].tag == GUMBO_TAG_TEMPLATE) return TextKind::markup;
        pop_to(tables_.back());
    }
    if (table_parts.contains(tag)) {
        start_table_part(tag);
        return TextKind::markup;
    }
    // Outside a template, the parser drops a form inside another, and closes nothing for it.
    if (tag == GUMBO_TAG_FORM && templates_ == 0 && std::exchange(form_open_, true)) return TextKind::markup;
    // A link inside another closes it first, and the parser makes sure that it is closed.
    if (tag == GUMBO_TAG_A && last_listed(tag)) {
        adopt(tag);
        if (const auto left = last_listed(tag)) {
            if (const auto position = position_of(*left)) take_out(*position);
            unlist(*left);
        }
    }
    if (tag == GUMBO_TAG_NOBR) {
        // The parser reopens what it can before looking for a nobr in scope, and again after closing it.
        reconstruct();
        if (find_in_scope(tag, default_scope)) adopt(tag);
    }
    if (tag == GUMBO_TAG_LI) close_list_item({GUMBO_TAG_LI});
    if (tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT) close_list_item({GUMBO_TAG_DD, GUMBO_TAG_DT});
    // Outside quirks mode, a table ends an open paragraph too.
    if (paragraph_enders.contains(tag) || (tag == GUMBO_TAG_TABLE && !quirks())) close_paragraph();
    if ((!paragraph_enders.contains(tag) && !without_reopening.contains(tag)) || tag == GUMBO_TAG_XMP) reconstruct();

    const GumboTag current = stack_.empty() ? GUMBO_TAG_HTML : stack_.back().tag;
    if (headings.contains(tag) && headings.contains(current)) pop_to(stack_.size() - 1);
    if ((tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) && current == GUMBO_TAG_OPTION) {
        pop_to(stack_.size() - 1);
    }
    if (tag == GUMBO_TAG_BUTTON) {
        if (const auto button = find_in_scope(tag, default_scope)) pop_to(*button);
    }
    if (empty.contains(tag)) {
        reach(next_level());
        return TextKind::markup;
    }
    push(tag, token);
    return text_kind(tag);
}

TextKind ParserModel::start_in_select(const Token& token, bool in_table) {
    const std::size_t select = *open_select();
    const GumboTag tag = token.tag;
    const GumboTag current = stack_.back().tag;
    switch (tag) {
        case GUMBO_TAG_OPTION:
            if (current == GUMBO_TAG_OPTION) pop_to(stack_.size() - 1);
            push(tag, token);
            return TextKind::markup;
        case GUMBO_TAG_OPTGROUP:
            if (current == GUMBO_TAG_OPTION) pop_to(stack_.size() - 1);
            if (stack_.back().tag == GUMBO_TAG_OPTGROUP) pop_to(stack_.size() - 1);
            push(tag, token);
            return TextKind::markup;
        case GUMBO_TAG_SELECT: pop_to(select); return TextKind::markup;
        // The parser closes the select for a field, and opens it after.
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_TEXTAREA: pop_to(select); return start(token);
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_TEMPLATE: return start_head_element(token);
        case GUMBO_TAG_HTML:
            if (templates_ == 0) merge_attributes(token, html_attributes_);
            return TextKind::markup;
        default: break;
    }
    if (in_table && select_in_table_enders.contains(tag)) {
        pop_to(select);
        return start(token);
    }
    // Any other start tag, title and style among them, the parser drops.
    return TextKind::markup;
}

/// A template's first start tag, other than those of a head, tells the parser what the template holds.
TextKind ParserModel::start_in_template(const Token& token) {
    const GumboTag tag = token.tag;
    if (head_elements.contains(tag)) return start_head_element(token);
    Content& content = stack_.back().content;
    if (tag == GUMBO_TAG_COL) {
        content = Content::columns;
        reach(next_level());
        return TextKind::markup;
    }
    switch (tag) {
        case GUMBO_TAG_TR: content = Content::rows; break;
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH: content = Content::cells; break;
        default: content = table_parts.contains(tag) ? Content::table : Content::other; break;
    }
    stack_.back().rows = holds_rows(stack_.back());
    return start_in_body(token);
}

/// Past a frameset, the parser takes nothing but framesets, frames and noframes.
TextKind ParserModel::start_in_frames(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_FRAMESET:
            if (!frames_closed_) push(tag, Token{.tag = tag});
            return TextKind::markup;
        case GUMBO_TAG_FRAME: reach(next_level()); return TextKind::markup;
        case GUMBO_TAG_NOFRAMES: push(tag, Token{.tag = tag}); return TextKind::raw;
        default: return TextKind::markup;
    }
}

/// Head elements stand where they are met, and hold nothing or text.
TextKind ParserModel::start_head_element(const Token& token) {
    const GumboTag tag = token.tag;
    if (tag == GUMBO_TAG_TEMPLATE) frameset_ok_ = Verdict::no;
    const TextKind kind = text_kind(tag);
    if (kind == TextKind::markup && tag != GUMBO_TAG_TEMPLATE) {
        reach(next_level());
        return kind;
    }
    push(tag, token);
    return kind;
}

void ParserModel::end_tag(const Token& token) {
    leave_initial_mode();
    charge(1 + to_nearest_table());
    end(token);
}

void ParserModel::end(const Token& token) {
    switch (mode()) {
        case Mode::head: return end_in_head(token);
        case Mode::body: return end_in_body(token);
        case Mode::select: return end_in_select(token, false);
        case Mode::select_in_table: return end_in_select(token, true);
        case Mode::template_start:
        case Mode::template_columns:
            if (token.tag == GUMBO_TAG_TEMPLATE) end_template();
            return;
        case Mode::frames: return end_in_frames(token.tag);
    }
}

void ParserModel::end_in_head(const Token& token) {
    const GumboTag tag = token.tag;
    if (!stack_.empty() && stack_.back().tag == GUMBO_TAG_NOSCRIPT) {
        if (tag == GUMBO_TAG_NOSCRIPT) return pop_to(stack_.size() - 1);
        if (tag != GUMBO_TAG_BR) return;
    }
    // These open the body, and are then read there.
    if (tag == GUMBO_TAG_BODY || tag == GUMBO_TAG_HTML || tag == GUMBO_TAG_BR) {
        pop_to(0);
        phase_ = Phase::body;
        end_in_body(token);
    }
}

void ParserModel::end_in_body(const Token& token) {
    const GumboTag tag = token.tag;
    if (tag != GUMBO_TAG_COL && tag != GUMBO_TAG_COLGROUP && tag != GUMBO_TAG_TEMPLATE) close_column_group();
    if (formatting.contains(tag)) return adopt(tag);
    switch (tag) {
        case GUMBO_TAG_FORM: return end_form();
        case GUMBO_TAG_TEMPLATE: return end_template();
        // The parser checks all its open elements.
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_HTML: return charge(depth());
        // A line break's end reads as a line break; a paragraph's end, where none is open, as an empty paragraph.
        case GUMBO_TAG_BR:
            ++elements_;
            reconstruct();
            return reach(next_level());
        case GUMBO_TAG_P:
            if (!find_in_scope(tag, button_scope)) {
                ++elements_;
                return reach(next_level());
            }
            break;
        default: break;
    }

    // Any heading's end closes the nearest heading in scope, of whatever level.
    if (headings.contains(tag)) {
        for (std::size_t position = stack_.size(); position-- > 0;) {
            if (headings.contains(stack_[position].tag)) return pop_to(position);
            if (default_scope.contains(stack_[position].tag)) return;
        }
        return;
    }
    const TagSet* boundaries = nullptr;
    if (tag == GUMBO_TAG_P) boundaries = &button_scope;
    if (tag == GUMBO_TAG_LI) boundaries = &list_scope;
    if (scoped_ends.contains(tag)) boundaries = &default_scope;
    if (tag == GUMBO_TAG_TABLE || table_parts.contains(tag)) boundaries = &table_scope;
    if (boundaries == nullptr) return close_any(tag);
    if (tag == GUMBO_TAG_TABLE && !tables_.empty() && stack_[tables_.back()].tag == GUMBO_TAG_TEMPLATE) {
        return end_table_in_template();
    }
    const Markers levels = markers.contains(tag) ? Markers::clear : Markers::clear_after_cell;
    if (const auto element = find_in_scope(tag, *boundaries)) pop_to(*element, levels);
}

void ParserModel::end_in_select(const Token& token, bool in_table) {
    const std::size_t select = *open_select();
    const GumboTag tag = token.tag;
    const GumboTag current = stack_.back().tag;
    switch (tag) {
        case GUMBO_TAG_OPTGROUP:
            if (current == GUMBO_TAG_OPTION && stack_.size() >= 2 && stack_[stack_.size() - 2].tag == tag) {
                pop_to(stack_.size() - 1);
            }
            if (stack_.back().tag == tag) pop_to(stack_.size() - 1);
            return;
        case GUMBO_TAG_OPTION:
            if (current == tag) pop_to(stack_.size() - 1);
            return;
        case GUMBO_TAG_SELECT: return pop_to(select);
        case GUMBO_TAG_TEMPLATE: return end_template();
        default: break;
    }
    if (in_table && select_in_table_enders.contains(tag) && find_in_scope(tag, table_scope)) {
        pop_to(select);
        end(token);
    }
}

void ParserModel::end_in_frames(GumboTag tag) {
    if (tag != GUMBO_TAG_FRAMESET || frames_closed_ || stack_.empty()) return;
    pop_to(stack_.size() - 1);
    frames_closed_ = stack_.empty() || stack_.back().tag != GUMBO_TAG_FRAMESET;
}

void ParserModel::text(std::string_view run) {
    if (run.find_first_not_of(html_whitespace) == std::string_view::npos) {
        if (run.empty()) return;
    } else {
        leave_initial_mode();
    }
    switch (mode()) {
        // The parser puts the characters where they go, or drops them, without searching.
        case Mode::select:
        case Mode::select_in_table:
        case Mode::template_columns:
        case Mode::frames: return;
        case Mode::head:
            if (run.find_first_not_of(html_whitespace) == std::string_view::npos) return;
            pop_to(0);
            phase_ = Phase::body;
            break;
        case Mode::body:
        case Mode::template_start: break;
    }
    // The parser drops null characters from a body without reopening anything for them.
    if (run.find_first_not_of('\0') == std::string_view::npos) return;
    if (run.find_first_not_of(whitespace_or_null) != std::string_view::npos) frameset_ok_ = Verdict::no;
    const bool blank = run.find_first_not_of(whitespace_or_null) == std::string_view::npos;
    if (!blank) close_column_group();
    if (rows_mode() && blank) return;
    // Text moved out of a table: the parser looks through all its open elements for where to put it.
    if (in_table_context()) charge(depth());
    reconstruct();
    charge(1);
    // For each character, the parser looks for the last formatting element among its open elements, from the bottom.
    if (!entries_.empty() && entries_.back().tag != marker) charge(run.size() * entries_.back().height);
}

/// The parser's own reading of the doctype tells its quirks mode, which no short list of ours would match.
void ParserModel::doctype(std::string_view declaration) {
    if (quirks_) return;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, declaration.data(), declaration.size());
    quirks_ = output->document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
    gumbo_destroy_output(&options, output);
}

void ParserModel::push(GumboTag tag, const Token& token) {
    std::uint32_t entry = no_entry;
    if (formatting.contains(tag)) {
        AlikeKey key = alike_key(token);
        keep_few_alike(token, key);
        entry = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({.tag = tag,
                            .attributes = token.attributes,
                            .alike = std::move(key),
                            .attribute_count = token.attribute_count,
                            .height = depth() + 1});
    } else if (markers.contains(tag)) {
        entry = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back({.tag = marker});
    }
    if (tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TEMPLATE) tables_.push_back(stack_.size());
    if (tag == GUMBO_TAG_TEMPLATE) ++templates_;
    // A select stands in a table where the parser is reading rows or cells.
    const std::size_t level = next_level();
    const bool rows = rows_mode();
    stack_.push_back(
        {.tag = tag, .entry = entry, .in_table = tag == GUMBO_TAG_SELECT && rows_go_here(), .level = level});
    Open& pushed = stack_.back();
    pushed.rows = reads_rows(pushed, rows);
    // Only options stand between a select and the elements that the parser reads for it. No element is taken out
    // from below a select while the parser reads for it: every way to take one out stops at the select, or at a
    // template above it.
    if (tag == GUMBO_TAG_SELECT) {
        pushed.select = static_cast<std::uint32_t>(stack_.size() - 1);
    } else if ((tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) && stack_.size() >= 2) {
        pushed.select = stack_[stack_.size() - 2].select;
    }
    reach(level);
}

void ParserModel::pop_to(std::size_t size, Markers markers) {
    bool reset = false;
    bool cell = false;
    while (stack_.size() > size) {
        const Open top = stack_.back();
        stack_.pop_back();
        if (top.tag == GUMBO_TAG_TABLE || top.tag == GUMBO_TAG_TEMPLATE) tables_.pop_back();
        if (top.tag == GUMBO_TAG_TEMPLATE) --templates_;
        reset = reset || top.tag == GUMBO_TAG_TABLE || top.tag == GUMBO_TAG_TEMPLATE || top.tag == GUMBO_TAG_SELECT;
        cell = cell || top.tag == GUMBO_TAG_TD || top.tag == GUMBO_TAG_TH || top.tag == GUMBO_TAG_CAPTION;
        if (top.entry < entries_.size() && entries_[top.entry].tag != marker) entries_[top.entry].open = false;
    }
    if (markers == Markers::clear || (markers == Markers::clear_after_cell && cell)) clear_to_marker();
    if (!reset) return;
    // The parser looks down through its open elements for the mode to go on in. A select found again is read as
    // standing in a table only where a table, not a template, holds it.
    charge(depth());
    if (const auto select = open_select()) {
        stack_[*select].in_table = !tables_.empty() && stack_[tables_.back()].tag == GUMBO_TAG_TABLE;
    }
}

/// No open element stands for an entry after the last marker: it was opened inside the element closed.
void ParserModel::clear_to_marker() {
    const auto last = std::ranges::find(entries_.rbegin(), entries_.rend(), marker, &Entry::tag);
    const auto kept = static_cast<std::size_t>(entries_.rend() - last) - (last == entries_.rend() ? 0 : 1);
    charge(entries_.size() - kept);
    entries_.resize(kept);
}

void ParserModel::take_out(std::size_t position) {
    // The parser looks for it from the bottom, in its open elements and in its list, then moves down all that stands
    // above it.
    charge(depth() + entries_.size());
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

/// The parser looks up each attribute of a repeated html or body tag among those that the element has.
void ParserModel::merge_attributes(const Token& token, MergedAttributes& onto) {
    charge(token.attribute_count * (1 + onto.count + onto.name_bytes / bytes_per_step));
    onto.count += token.attribute_count;
    onto.name_bytes += token.name_bytes;
}

void ParserModel::start_table_part(GumboTag tag) {
    // Outside a table, the parser drops them; inside, it closes what the previous part left open and fills in the
    // parts that the page leaves out. A template of rows takes them as a table does.
    if (!rows_go_here()) return;
    const std::size_t boundary = tables_.back();
    const Content content = stack_[boundary].content;
    const auto row = find_in_scope(GUMBO_TAG_TR, table_scope);
    const auto open_section =
        std::max({find_in_scope(GUMBO_TAG_TBODY, table_scope), find_in_scope(GUMBO_TAG_THEAD, table_scope),
                  find_in_scope(GUMBO_TAG_TFOOT, table_scope)});
    const bool cell = tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH;
    // A template of rows takes rows, filling in none of the parts above; one of cells takes cells alone. Any other
    // part closes the open row or cell there, if any, and is dropped.
    if (content == Content::rows || content == Content::cells) {
        if (!cell && !(tag == GUMBO_TAG_TR && content == Content::rows)) {
            const auto td = content == Content::cells ? std::max(find_in_scope(GUMBO_TAG_TD, table_scope),
                                                                 find_in_scope(GUMBO_TAG_TH, table_scope))
                                                      : row;
            if (td) pop_to(*td, Markers::clear_after_cell);
            return;
        }
        if (cell && row) {
            pop_to(*row + 1, Markers::clear_after_cell);
            return push(tag, Token{.tag = tag});
        }
        pop_to(boundary + 1, Markers::clear_after_cell);
        if (cell && content == Content::rows) push_implied(GUMBO_TAG_TR);
        return push(tag, Token{.tag = tag});
    }
    // A cell goes in the open row, a row in the open section, once what they hold is closed.
    if (cell && row) {
        pop_to(*row + 1, Markers::clear_after_cell);
        return push(tag, Token{.tag = tag});
    }
    if ((cell || tag == GUMBO_TAG_TR) && open_section) {
        pop_to(*open_section + 1, Markers::clear_after_cell);
        if (cell) push_implied(GUMBO_TAG_TR);
        return push(tag, Token{.tag = tag});
    }
    pop_to(boundary + 1, Markers::clear_after_cell);
    switch (tag) {
        case GUMBO_TAG_COL: push_implied(GUMBO_TAG_COLGROUP); return reach(next_level());
        case GUMBO_TAG_TR: push_implied(GUMBO_TAG_TBODY); return push(tag, Token{.tag = tag});
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
            push_implied(GUMBO_TAG_TBODY);
            push_implied(GUMBO_TAG_TR);
            return push(tag, Token{.tag = tag});
        default: return push(tag, Token{.tag = tag});
    }
}

/// The parser makes a form, reopens formatting elements inside it, puts a label with a field there, and closes the
/// form and all inside.
void ParserModel::start_isindex() {
    if (form_open_ && templates_ == 0) return;
    close_paragraph();
    const std::size_t form = stack_.size();
    push(GUMBO_TAG_FORM, Token{.tag = GUMBO_TAG_FORM});
    reconstruct();
    reach(next_level() + 1);
    pop_to(form);
    elements_ += isindex_elements;
    attributes_ += isindex_attributes;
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
    if (templates_ == 0 && !std::exchange(form_open_, false)) return;
    const auto form = find_in_scope(GUMBO_TAG_FORM, default_scope);
    if (!form) return;
    // The parser first closes what ends of itself above the form, such as a paragraph. Then, inside a template, it
    // closes the form only where it is the current element; outside, it takes out the form alone, leaving open what
    // stands above it.
    while (stack_.size() > *form + 1 && implied_ends.contains(stack_.back().tag)) pop_to(stack_.size() - 1);
    if (templates_ == 0) return take_out(*form);
    if (stack_.size() == *form + 1) pop_to(*form);
}

/// A template that holds a table's parts or rows has no table to close: a table's end closes the open part that
/// holds the rest, or the open row, unless a cell is open.
void ParserModel::end_table_in_template() {
    const std::size_t boundary = tables_.back();
    const Content content = stack_[boundary].content;
    if (content != Content::table && content != Content::rows) return;
    if (find_in_scope(GUMBO_TAG_TD, table_scope) || find_in_scope(GUMBO_TAG_TH, table_scope)) return;
    for (std::size_t position = boundary + 1; position < stack_.size(); ++position) {
        const GumboTag part = stack_[position].tag;
        const bool closed = content == Content::rows
                                ? part == GUMBO_TAG_TR
                                : (table_parts.contains(part) && part != GUMBO_TAG_COLGROUP) ||
                                      (part == GUMBO_TAG_COLGROUP && position + 1 == stack_.size());
        if (closed) return pop_to(position, Markers::clear_after_cell);
    }
}

/// A template's end closes it and all that stands above it, whatever that is.
void ParserModel::end_template() {
    for (std::size_t position = stack_.size(); position-- > 0;) {
        if (stack_[position].tag == GUMBO_TAG_TEMPLATE) return pop_to(position, Markers::clear);
    }
}

void ParserModel::enter_frames() {
    pop_to(0);
    phase_ = Phase::frames;
    push(GUMBO_TAG_FRAMESET, Token{.tag = GUMBO_TAG_FRAMESET});
}

/// A frameset in a body that holds nothing yet but plain containers replaces it.
void ParserModel::swap_body_for_frameset() {
    if (fragment_ || phase_ != Phase::body || templates_ > 0 || frameset_ok_ == Verdict::no) return;
    if (frameset_ok_ == Verdict::unknown) {
        unforeseen_ = true;
        return;
    }
    enter_frames();
}

ParserModel::Verdict ParserModel::is_hidden(const Token& token) {
    if (!token.type) return Verdict::no;
    // The parser compares the value once its character references are decoded, which the scan does not do.
    if (token.type->contains('&')) return Verdict::unknown;
    return text::equals_ignoring_ascii_case(*token.type, "hidden") ? Verdict::yes : Verdict::no;
}

/// `closes` tells whether the tag sets the parser against taking a frameset.
void ParserModel::close_frameset_door(Verdict closes) {
    if (closes == Verdict::no || frameset_ok_ == Verdict::no) return;
    frameset_ok_ = closes == Verdict::yes ? Verdict::no : Verdict::unknown;
}

std::optional<std::size_t> ParserModel::last_listed(GumboTag tag) {
    for (std::size_t entry = entries_.size(); entry-- > 0;) {
        charge(1);
        if (entries_[entry].tag == marker) return std::nullopt;
        if (entries_[entry].tag == tag) return entry;
    }
    return std::nullopt;
}

std::optional<std::size_t> ParserModel::position_of(std::size_t entry) {
    charge(depth());
    if (!entries_[entry].open) return std::nullopt;
    const auto found = std::ranges::find(stack_, static_cast<std::uint32_t>(entry), &Open::entry);
    return found != stack_.end() ? std::optional(static_cast<std::size_t>(found - stack_.begin())) : std::nullopt;
}

/// What the parser does for a formatting element's end, and before opening a link or a nobr where one is open: it
/// closes the element, and where a block stands above it, moves the block out and puts a copy of the element in it.
/// Where the last such element listed is not open, it is only taken off the list; without one, nothing is closed
/// but the current element, if it is of that kind and no longer listed.
void ParserModel::adopt(GumboTag tag) {
    if (!stack_.empty() && stack_.back().tag == tag && stack_.back().entry == no_entry) {
        return pop_to(stack_.size() - 1);
    }
    for (std::size_t round = 0; round < adoption_rounds; ++round) {
        const auto entry = last_listed(tag);
        if (!entry) return;
        const auto formatting = position_of(*entry);
        if (!formatting) return unlist(*entry);
        if (!find_in_scope(tag, default_scope)) return;
        const auto block =
            std::ranges::find_if(stack_.begin() + static_cast<std::ptrdiff_t>(*formatting + 1), stack_.end(),
                                 [](const Open& open) { return special.contains(open.tag); });
        if (block == stack_.end()) {
            pop_to(*formatting);
            return unlist(*entry);
        }
        adopt_into_block(*formatting, static_cast<std::size_t>(block - stack_.begin()));
    }
}

/// One round of the parser's mending, with a block above the formatting element. Going down from the block, the
/// parser copies the first three listed elements that it meets, takes the other listed ones off the list and leaves
/// them open, and takes the plain ones out. The block moves below those copies, and a copy of the formatting element
/// goes inside the block, taking over its children.
void ParserModel::adopt_into_block(std::size_t formatting, std::size_t block) {
    std::size_t bookmark = stack_[formatting].entry + 1;
    bool block_moved = false;
    for (std::size_t visited = 1, position = block - 1; position != formatting; ++visited, --position) {
        const std::uint32_t listed = stack_[position].entry;
        if (listed != no_entry && visited > most_copied_between) {
            unlist(listed);
            bookmark -= listed < bookmark ? 1 : 0;
        } else if (listed == no_entry) {
            take_out(position);
            --block;
        } else {
            copy(entries_[listed]);
            if (!std::exchange(block_moved, true)) bookmark = listed + 1;
        }
    }
    // The copies stand one below the other from the common ancestor, then the block, then the new copy, which takes
    // over what the block held. Where the common ancestor stands deeper than the formatting element did, what the
    // block held goes deeper too, closed elements included, whose depth the scan no longer knows but for its deepest.
    std::size_t level = formatting == 0 ? implied_depth : stack_[formatting - 1].level;
    for (std::size_t position = formatting + 1; position < block; ++position) {
        if (stack_[position].entry != no_entry) stack_[position].level = ++level;
    }
    const std::size_t block_level = std::exchange(stack_[block].level, level + 1);
    const std::size_t copy_level = level + 2;
    reach(copy_level);
    if (copy_level > block_level) {
        const std::size_t deeper = copy_level - block_level;
        for (std::size_t above = block + 1; above < stack_.size(); ++above) stack_[above].level += deeper;
        reach(deepest_ + deeper);
    }

    const std::uint32_t entry = stack_[formatting].entry;
    Entry moved = entries_[entry];
    copy(moved);
    take_out(formatting);
    --block;
    unlist(entry);
    bookmark -= entry < bookmark ? 1 : 0;
    moved.height = block + 2 + implied_depth;
    list_at(bookmark, moved);
    stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(block + 1),
                  {.tag = moved.tag,
                   .entry = static_cast<std::uint32_t>(bookmark),
                   .rows = stack_[block].rows,
                   .level = copy_level});
    for (std::size_t& table : tables_) table += table > block ? 1 : 0;
}

void ParserModel::keep_few_alike(const Token& token, const AlikeKey& key) {
    std::size_t alike = 0;
    std::size_t maybe_alike = 0;
    std::size_t earliest = 0;
    for (std::size_t entry = entries_.size(); entry-- > 0;) {
        charge(1);
        const Entry& candidate = entries_[entry];
        if (candidate.tag == marker) break;
        if (candidate.tag != token.tag) continue;
        // The parser looks up each of the candidate's attributes among the new element's.
        charge(candidate.attribute_count * (1 + token.attribute_count + token.name_bytes / bytes_per_step) +
               std::min(candidate.attributes.size(), token.attributes.size()) / bytes_per_step);
        if (candidate.alike.names == key.names && candidate.alike.values == key.values && !key.uncertain_names &&
            !candidate.alike.uncertain_names) {
            ++alike;
            earliest = entry;
        } else if (candidate.alike.maybe_alike(key)) {
            ++maybe_alike;
        }
    }
    if (maybe_alike > 0 && alike + maybe_alike >= most_alike) unforeseen_ = true;
    if (alike >= most_alike) unlist(earliest);
}

/// Reopens, on top, the formatting elements of the current level that other elements' ends have closed.
void ParserModel::reconstruct() {
    // The parser looks for each entry among its open elements from the bottom: through all of them for one that is
    // closed.
    std::size_t first = entries_.size();
    for (; first > 0; --first) {
        const Entry& entry = entries_[first - 1];
        if (entry.tag == marker) break;
        if (entry.open) {
            charge(entry.height);
            break;
        }
        charge(depth());
    }
    for (std::size_t entry = first; entry < entries_.size(); ++entry) {
        copy(entries_[entry]);
        entries_[entry].open = true;
        entries_[entry].height = depth() + 1;
        const std::size_t level = next_level();
        stack_.push_back({.tag = entries_[entry].tag,
                          .entry = static_cast<std::uint32_t>(entry),
                          .rows = rows_mode(),
                          .level = level});
        reach(level);
    }
}

void ParserModel::copy(const Entry& entry) {
    charge(reopening_steps + entry.attribute_count * attribute_copy_steps + entry.attributes.size() / bytes_per_step);
    ++elements_;
    attributes_ += entry.attribute_count;
}

void ParserModel::list_at(std::size_t index, const Entry& entry) {
    charge(depth() + entries_.size());
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), entry);
    for (Open& open : stack_) {
        if (open.entry != no_entry && open.entry >= index) ++open.entry;
    }
}

void ParserModel::unlist(std::size_t entry) {
    charge(depth() + entries_.size());
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(entry));
    for (Open& open : stack_) {
        if (open.entry == entry) {
            open.entry = no_entry;
        } else if (open.entry != no_entry && open.entry > entry) {
            --open.entry;
        }
    }
}

/// Reads the page as the parser's tokenizer does, state by state where they part ways, and hands the model each tag
/// and each run of text that the tree builder sees.
class Scan {
public:
    Scan(std::string_view page, ParserModel& model) : rest_(page), model_(model) {}

    void run();

private:
    void skip(std::size_t count) { rest_.remove_prefix(std::min(count, rest_.size())); }
    [[nodiscard]] bool skip_if(char c);

    void markup();
    void comment();
    void skip_past(char c);
    void tag(bool is_end);
    [[nodiscard]] std::optional<Token> rest_of_tag(GumboTag tag);
    [[nodiscard]] std::string_view attribute_name(Token& token);
    void element_text(TextKind kind, GumboTag tag);
    void text_up_to_end_tag(GumboTag tag);
    /// Where the parser's tokenizer stands in a script's text.
    enum class ScriptAt : std::uint8_t {
        text,
        escaped,
        escaped_dash,
        escaped_dashes,
        doubly,
        doubly_dash,
        doubly_dashes,
        ended
    };
    void script_text();
    [[nodiscard]] ScriptAt after_escaped_less_than();
    [[nodiscard]] ScriptAt after_doubly_less_than();
    [[nodiscard]] std::string word_then_ender();
    /// After "</": whether the element's end tag follows, which it then passes.
    [[nodiscard]] bool at_end_tag(std::string_view name);
    [[nodiscard]] std::string_view letters();
    void end_of_text(GumboTag tag);

    std::string_view rest_;
    ParserModel& model_;
};

[[nodiscard]] bool ends_tag_name(char c) {
    return tag_name_enders.contains(c);
}

void Scan::run() {
    while (!rest_.empty() && !model_.cost().too_high()) {
        const std::size_t open = rest_.find('<');
        model_.text(rest_.substr(0, open));
        skip(open);
        if (rest_.empty()) return;
        skip(1);
        markup();
    }
}

bool Scan::skip_if(char c) {
    if (!rest_.starts_with(c)) return false;
    skip(1);
    return true;
}

/// Reads what follows a "<" in markup.
void Scan::markup() {
    if (skip_if('!')) {
        if (rest_.starts_with("--")) {
            skip(2);
            return comment();
        }
        // A doctype, even with quotes, ends at the first ">", as does any other declaration.
        const std::string_view declaration = rest_;
        skip_past('>');
        if (text::starts_with_ignoring_ascii_case(declaration, "doctype")) {
            model_.doctype(std::string_view(declaration.data() - 2, declaration.size() - rest_.size() + 2));
        }
        return;
    }
    if (rest_.starts_with('?')) return skip_past('>');
    const bool is_end = skip_if('/');
    if (is_end && skip_if('>')) return;
    if (rest_.empty() || !text::is_ascii_alpha(rest_.front())) {
        // After "</", anything but a letter begins a comment; after "<", it is text.
        if (is_end && !rest_.empty()) return skip_past('>');
        return model_.text(is_end ? "</" : "<");
    }
    tag(is_end);
}

/// After "<!--", up to where the parser ends the comment: "-->", "--!>", or a ">" that comes straight after the
/// opening or after one more dash.
void Scan::comment() {
    enum class At : std::uint8_t { start, start_dash, text, dash, dashes, bang, end };
    At at = At::start;
    while (!rest_.empty() && at != At::end) {
        if (at == At::text) {
            skip(rest_.find('-'));
            if (rest_.empty()) return;
        }
        const char c = rest_.front();
        skip(1);
        switch (at) {
            case At::start: at = c == '-' ? At::start_dash : c == '>' ? At::end : At::text; break;
            case At::start_dash: at = c == '-' ? At::dashes : c == '>' ? At::end : At::text; break;
            case At::text: at = At::dash; break;
            case At::dash: at = c == '-' ? At::dashes : At::text; break;
            case At::dashes: at = c == '>' ? At::end : c == '!' ? At::bang : c == '-' ? At::dashes : At::text; break;
            case At::bang: at = c == '-' ? At::dash : c == '>' ? At::end : At::text; break;
            case At::end: break;
        }
    }
}

void Scan::skip_past(char c) {
    skip(rest_.find(c));
    skip(1);
}

/// Reads the tag whose "<" or "</" has just been passed, and the text that it opens.
void Scan::tag(bool is_end) {
    const std::string_view name = rest_.substr(0, rest_.find_first_of(tag_name_enders));
    skip(name.size());
    const GumboTag tag = gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
    const auto token = rest_of_tag(tag);
    // Where the page ends inside a tag, the parser drops it.
    if (!token) return;
    if (is_end) return model_.end_tag(*token);
    element_text(model_.start_tag(*token), tag);
}

/// Reads the attributes of the tag and the ">" that ends it. A quote opens a value only where a value may begin:
/// right after "=" and any blanks. Elsewhere it belongs to a name or to an unquoted value, as "=" and "<" do.
std::optional<Token> Scan::rest_of_tag(GumboTag tag) {
    enum class At : std::uint8_t { before_name, after_name, before_value, after_quoted_value, self_closing };
    Token token{.tag = tag};
    const std::string_view start = rest_;
    std::string_view name;
    At at = At::before_name;
    while (!rest_.empty()) {
        const char c = rest_.front();
        if (c == '>') {
            token.attributes = start.substr(0, start.size() - rest_.size());
            skip(1);
            return token;
        }
        if (is_html_whitespace(c) && at != At::self_closing) {
            skip(1);
            if (at == At::after_quoted_value) at = At::before_name;
            continue;
        }
        switch (at) {
            case At::before_name:
            case At::after_name:
                if (skip_if('/')) {
                    at = At::self_closing;
                } else if (at == At::after_name && skip_if('=')) {
                    at = At::before_value;
                } else {
                    name = attribute_name(token);
                    if (formatting.contains(tag)) token.named_values.emplace_back(name, std::string_view());
                    at = skip_if('=') ? At::before_value : At::after_name;
                }
                break;
            case At::before_value:
                if (c == '"' || c == '\'') {
                    const std::size_t close = rest_.find(c, 1);
                    if (close == std::string_view::npos) return std::nullopt;
                    if (name == "type" && !token.type) token.type = rest_.substr(1, close - 1);
                    if (!token.named_values.empty()) token.named_values.back().second = rest_.substr(1, close - 1);
                    skip(close + 1);
                    at = At::after_quoted_value;
                } else {
                    const std::string_view value = rest_.substr(0, rest_.find_first_of(" \t\n\f\r>"));
                    if (name == "type" && !token.type) token.type = value;
                    if (!token.named_values.empty()) token.named_values.back().second = value;
                    skip(value.size());
                    at = At::before_name;
                }
                break;
            case At::after_quoted_value: at = skip_if('/') ? At::self_closing : At::before_name; break;
            // A "/" that does not end the tag is dropped, and what follows it begins a name.
            case At::self_closing: at = At::before_name; break;
        }
    }
    return std::nullopt;
}

/// Reads an attribute's name, whose first character may be anything but a blank, "/" or ">", and charges the
/// parser's search of the names before it for the same.
std::string_view Scan::attribute_name(Token& token) {
    const std::string_view name = rest_.substr(0, rest_.find_first_of(" \t\n\f\r/=>", 1));
    skip(name.size());
    model_.charge(1 + token.attribute_count + token.name_bytes / bytes_per_step);
    ++token.attribute_count;
    token.name_bytes += name.size();
    return text::equals_ignoring_ascii_case(name, "type") ? std::string_view("type") : name;
}

void Scan::element_text(TextKind kind, GumboTag tag) {
    switch (kind) {
        case TextKind::markup: return;
        case TextKind::escapable:
        case TextKind::raw: return text_up_to_end_tag(tag);
        case TextKind::script: return script_text();
        // The parser reads plain text as it does any text of a body.
        case TextKind::plain:
            model_.text(rest_);
            rest_ = {};
            return;
    }
}

void Scan::text_up_to_end_tag(GumboTag tag) {
    const std::string_view name = gumbo_normalized_tagname(tag);
    for (std::size_t open = rest_.find("</"); open != std::string_view::npos; open = rest_.find("</")) {
        skip(open + 2);
        if (at_end_tag(name)) return end_of_text(tag);
    }
    rest_ = {};
}

/// A script's text ends at its end tag, except after `<!--<script>`, where the parser's tokenizer waits for
/// `</script>` or `-->` first. A `-->` in either case takes it back to plain script text.
void Scan::script_text() {
    ScriptAt at = ScriptAt::text;
    while (!rest_.empty()) {
        if (at == ScriptAt::text) {
            skip(rest_.find('<'));
            if (!skip_if('<')) return;
            if (skip_if('/')) {
                if (at_end_tag("script")) return end_of_text(GUMBO_TAG_SCRIPT);
            } else if (rest_.starts_with("!--")) {
                skip(3);
                at = ScriptAt::escaped_dashes;
            }
            continue;
        }
        if (at == ScriptAt::escaped || at == ScriptAt::doubly) skip(rest_.find_first_of("-<"));
        if (rest_.empty()) return;
        const char c = rest_.front();
        skip(1);
        const bool dash = c == '-';
        switch (at) {
            case ScriptAt::escaped:
            case ScriptAt::escaped_dash:
            case ScriptAt::escaped_dashes:
                if (c == '<') {
                    at = after_escaped_less_than();
                } else if (dash) {
                    at = at == ScriptAt::escaped ? ScriptAt::escaped_dash : ScriptAt::escaped_dashes;
                } else {
                    at = at == ScriptAt::escaped_dashes && c == '>' ? ScriptAt::text : ScriptAt::escaped;
                }
                break;
            case ScriptAt::doubly:
            case ScriptAt::doubly_dash:
            case ScriptAt::doubly_dashes:
                if (c == '<') {
                    at = after_doubly_less_than();
                } else if (dash) {
                    at = at == ScriptAt::doubly ? ScriptAt::doubly_dash : ScriptAt::doubly_dashes;
                } else {
                    at = at == ScriptAt::doubly_dashes && c == '>' ? ScriptAt::text : ScriptAt::doubly;
                }
                break;
            case ScriptAt::text:
            case ScriptAt::ended: break;
        }
        if (at == ScriptAt::ended) return;
    }
}

/// After a "<" in what looks like a comment: the script's end tag ends it, and another script's start tag hides it.
Scan::ScriptAt Scan::after_escaped_less_than() {
    if (skip_if('/')) {
        if (!at_end_tag("script")) return ScriptAt::escaped;
        end_of_text(GUMBO_TAG_SCRIPT);
        return ScriptAt::ended;
    }
    return word_then_ender() == "script" ? ScriptAt::doubly : ScriptAt::escaped;
}

/// After a "<" where another script's start tag has hidden the end tag: that script's end tag shows it again.
Scan::ScriptAt Scan::after_doubly_less_than() {
    if (!skip_if('/')) return ScriptAt::doubly;
    return word_then_ender() == "script" ? ScriptAt::escaped : ScriptAt::doubly;
}

/// The letters ahead, in lower case, with the blank, "/" or ">" after them, or nothing where another character
/// follows.
std::string Scan::word_then_ender() {
    const std::string_view word = letters();
    if (rest_.empty() || !ends_tag_name(rest_.front())) return {};
    skip(1);
    return text::ascii_lower(word);
}

bool Scan::at_end_tag(std::string_view name) {
    if (rest_.size() <= name.size() || !text::starts_with_ignoring_ascii_case(rest_, name) ||
        !ends_tag_name(rest_[name.size()])) {
        return false;
    }
    skip(name.size());
    return true;
}

std::string_view Scan::letters() {
    const auto end = std::ranges::find_if_not(rest_, [](char c) { return text::is_ascii_alpha(c); });
    const std::string_view word = rest_.substr(0, static_cast<std::size_t>(end - rest_.begin()));
    skip(word.size());
    return word;
}

void Scan::end_of_text(GumboTag tag) {
    if (rest_of_tag(tag)) model_.end_text();
}

}  // namespace

ParseCost parse_cost(std::string_view page, Context context) {
    ParserModel model(context);
    Scan(page, model).run();
    return model.cost();
}

std::string without_foreign_content(std::string_view page) {
    std::string tamed;
    std::size_t copied = 0;
    for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at)) {
        at += page.substr(at).starts_with("</") ? 2 : 1;
        const std::string_view name = page.substr(at);
        if (text::starts_with_ignoring_ascii_case(name, "svg") || text::starts_with_ignoring_ascii_case(name, "math")) {
            tamed.append(page.substr(copied, at - copied)).append("data ");
            copied = at;
        }
    }
    tamed.append(page.substr(copied));
    return tamed;
}

}  // namespace kova::html

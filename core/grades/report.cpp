/*
 * Turns the exported report into units with averages, letters and totals. `read_blocks` walks the
 * table rows through a `RowIndex` and groups evaluations under their headings; `units_of` then
 * merges the blocks by code, `unit_of` grades each unit, and `add_totals` sums the finished units.
 * `report_ue_codes` is a separate path over the raw text, run before the parse so that
 * `codes_without_credits` can tell which credits are still needed. Both paths read a code with
 * `parse_ue_header`, so they agree on its spelling.
 */
#include "core/grades/report.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <utility>

#include "core/grades/scales.hpp"
#include "platform/html.hpp"
#include "platform/text.hpp"

namespace kova::grades {
namespace {

// The report viewer marks its cells with generated classes: a unit's heading, an evaluation's subject, its
// coefficient and its mark.
constexpr std::string_view heading_class = "a136c";
constexpr std::string_view subject_class = "a145c";
constexpr std::string_view coefficient_class = "a153c";
constexpr std::string_view grade_class = "a157c";

// Compared with `cell_count`, which also counts the cells of tables nested in the row.
constexpr std::size_t min_evaluation_cells = 4;
constexpr std::size_t max_subject_bytes = 99;
constexpr std::size_t max_name_bytes = 59;
/// Nothing that the parser reads from a cell is this long. A longer cell is passed over, so that a cell holding the
/// rest of a hostile page costs no more than a short one.
constexpr std::size_t max_cell_bytes = 4096;
/// How far after a heading's first word `report_ue_codes` looks for the code.
constexpr std::size_t code_window_bytes = 30;
constexpr double passing_resit = 10;

// Shared by `is_heading`, `parse_ue_header` and `report_ue_codes`. The match is case-sensitive.
constexpr std::array<std::string_view, 2> heading_words{"Evaluation", "Rattrapage"};
constexpr std::string_view no_break_space = "\u00a0";

// A heading and the evaluation rows read after it. Several blocks may carry the same code;
// `units_of` brings them together.
struct Block {
    std::string code;
    bool is_resit = false;
    std::vector<GradeEntry> evaluations;
};

// Looks for a substring, so the class may be one of several in the attribute or part of a longer
// class name.
bool has_class(html::Element cell, std::string_view piece) {
    return cell.attribute("class").value_or("").find(piece) != std::string_view::npos;
}

// Empty optional for a cell passed over, empty string for a cell that is blank: `read_blocks`
// skips the row only in the first case.
std::optional<std::string> trimmed_text(html::Element cell) {
    auto text = cell.short_text(max_cell_bytes);
    if (!text) return std::nullopt;
    return std::string(text::trim(*text));
}

// "INF110 - Algorithms" gives "INF110"; text that starts with any other character gives an empty
// view.
std::string_view leading_alnum(std::string_view text) {
    const auto end = std::ranges::find_if_not(text, [](char c) { return text::is_ascii_alnum(c); });
    return text.substr(0, static_cast<std::size_t>(end - text.begin()));
}

/// The rows and cells of a page, in document order, with what lets a row find its cells without looking below it: on a
/// page of nested tables, a row would otherwise go over every row inside it.
class RowIndex {
public:
    // One pass forward fills the counts and the last cells seen, one pass backward the next cells.
    // For the elements tr, td, td, tr, td, `cells_before_` is 0, 0, 1, 2, 2, 3 and `next_cell_` is
    // 1, 1, 2, 4, 4, 5. The first row ends at 3, so it holds cells_before_[3] - cells_before_[1] =
    // 2 cells.
    explicit RowIndex(const html::Document& document) {
        static const html::Selector rows_and_cells("tr, td");
        elements_ = document.select(rows_and_cells);
        const std::size_t size = elements_.size();
        cells_before_.assign(size + 1, 0);
        last_coefficient_.assign(size, none);
        last_grade_.assign(size, none);
        next_cell_.assign(size + 1, size);
        for (std::size_t i = 0; i < size; ++i) {
            const bool cell = is_cell(i);
            cells_before_[i + 1] = cells_before_[i] + (cell ? 1 : 0);
            last_coefficient_[i] =
                cell && has_class(elements_[i], coefficient_class) ? i : previous(last_coefficient_, i);
            last_grade_[i] = cell && has_class(elements_[i], grade_class) ? i : previous(last_grade_, i);
        }
        // The test comes before the decrement, so the unsigned index runs from size - 1 down to 0
        // without wrapping. Going backward, entry i + 1 is ready when entry i needs it.
        for (std::size_t i = size; i-- > 0;) next_cell_[i] = is_cell(i) ? i : next_cell_[i + 1];
    }

    [[nodiscard]] std::size_t size() const { return elements_.size(); }
    [[nodiscard]] bool is_row(std::size_t i) const { return elements_[i].name() == "tr"; }
    [[nodiscard]] html::Element at(std::size_t i) const { return elements_[i]; }

    /// Where the elements below the row at `row` end.
    [[nodiscard]] std::size_t end_of(std::size_t row) const {
        // In document order the descendants of a row follow it without a gap. "Inside" is thus
        // true up to one point and false from there on, which is what the binary search needs. A
        // row with nothing below it ends at row + 1.
        const auto inside = [this, row](const html::Element& element) { return elements_[row].contains(element); };
        const auto after = elements_.begin() + static_cast<std::ptrdiff_t>(row) + 1;
        return static_cast<std::size_t>(std::partition_point(after, elements_.end(), inside) - elements_.begin());
    }
    [[nodiscard]] std::size_t cell_count(std::size_t row, std::size_t end) const {
        // Needs the `end` that `end_of` gives for the same row.
        return cells_before_[end] - cells_before_[row + 1];
    }
    // Call only when `cell_count` is not 0: otherwise the entry may be a cell of a later row, or
    // the size of `elements_`, which is no valid index.
    [[nodiscard]] html::Element first_cell(std::size_t row) const { return elements_[next_cell_[row + 1]]; }
    /// The last cell of that class below the row, the one whose text counts.
    [[nodiscard]] std::optional<html::Element> coefficient_cell(std::size_t row, std::size_t end) const {
        // `end` is at least row + 1, so end - 1 is a valid index: the row itself or the last
        // element below it.
        return inside(row, last_coefficient_[end - 1]);
    }
    [[nodiscard]] std::optional<html::Element> grade_cell(std::size_t row, std::size_t end) const {
        return inside(row, last_grade_[end - 1]);
    }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    [[nodiscard]] bool is_cell(std::size_t i) const { return elements_[i].name() == "td"; }
    [[nodiscard]] static std::size_t previous(const std::vector<std::size_t>& last, std::size_t i) {
        return i == 0 ? none : last[i - 1];
    }
    // The tables of last cells run over the whole page, so an index at or before the row belongs
    // to something earlier and means that this row has no such cell. `none` is the largest value
    // and would pass the second test, hence its own.
    [[nodiscard]] std::optional<html::Element> inside(std::size_t row, std::size_t found) const {
        if (found == none || found <= row) return std::nullopt;
        return elements_[found];
    }

    std::vector<html::Element> elements_;
    // Entry i counts the cells among the first i elements, hence one entry more than there are
    // elements.
    std::vector<std::size_t> cells_before_;
    // For each element, the index of the nearest coefficient cell at or before it, or `none`.
    // `last_grade_` does the same for marks.
    std::vector<std::size_t> last_coefficient_;
    std::vector<std::size_t> last_grade_;
    // For each position, the index of the first cell at or after it, or the number of elements
    // when no cell follows.
    std::vector<std::size_t> next_cell_;
};

// The class is enough by itself. Without it, the cell must span four columns and contain one of
// the heading words somewhere in its text.
bool is_heading(html::Element first, std::string_view text) {
    if (has_class(first, heading_class)) return true;
    return first.attribute("colspan") == "4" && std::ranges::any_of(heading_words, [text](std::string_view word) {
               return text.find(word) != std::string_view::npos;
           });
}

// A missing cell, one that is too long and one that holds no number, such as "ABS", all give the
// same empty result.
std::optional<double> number_in(std::optional<html::Element> cell) {
    if (!cell) return std::nullopt;
    const auto text = trimmed_text(*cell);
    return text ? parse_grade_number(*text) : std::nullopt;
}

// A missing or unreadable coefficient counts as 1. A missing mark stays empty, so the evaluation
// is still listed but `weighted_average` leaves it out.
std::optional<GradeEntry> evaluation_of(const RowIndex& index, std::size_t row, std::size_t end, std::string subject) {
    if (subject.empty() || subject.size() > max_subject_bytes) return std::nullopt;
    return GradeEntry{.subject = std::move(subject),
                      .coefficient = number_in(index.coefficient_cell(row, end)).value_or(1.0),
                      .grade = number_in(index.grade_cell(row, end))};
}

// The last block is the open one, and evaluation rows are added to it. Rows before the first block
// have nowhere to go and are dropped.
std::vector<Block> read_blocks(const html::Document& document) {
    const RowIndex index(document);
    std::vector<Block> blocks;
    for (std::size_t row = 0; row < index.size(); ++row) {
        if (!index.is_row(row)) continue;
        const std::size_t end = index.end_of(row);
        const std::size_t cells = index.cell_count(row, end);
        // Must come before `first_cell`, which relies on the row having a cell.
        if (cells == 0) continue;
        const html::Element first = index.first_cell(row);
        auto text = trimmed_text(first);
        if (!text) continue;

        if (is_heading(first, *text)) {
            if (auto code = parse_ue_header(*text)) {
                blocks.push_back({std::move(*code), text->find("Rattrapage") != std::string::npos, {}});
            }
        } else if (has_class(first, subject_class) && cells >= min_evaluation_cells && !blocks.empty()) {
            if (auto entry = evaluation_of(index, row, end, std::move(*text))) {
                blocks.back().evaluations.push_back(std::move(*entry));
            }
        }
    }
    return blocks;
}

// Marks of 12 with coefficient 2 and 15 with coefficient 1 give (24 + 15) / 3 = 13. An evaluation
// without a mark adds to neither sum, so it does not pull the average down.
std::optional<double> weighted_average(std::span<const GradeEntry> evaluations) {
    double weights = 0;
    double sum = 0;
    for (const GradeEntry& entry : evaluations) {
        if (!entry.grade) continue;
        weights += entry.coefficient;
        sum += *entry.grade * entry.coefficient;
    }
    // Covers a unit without marks as well as coefficients that sum to 0, and so prevents a
    // division by zero.
    if (weights <= 0) return std::nullopt;
    return sum / weights;
}

UeGrades unit_of(std::string code, std::vector<GradeEntry> evaluations, bool passed_resit, const CreditMap& credits) {
    // Looked up before `code` is moved into the unit; the iterator points into `credits`, so the
    // move does not affect it.
    const auto known = credits.find(code);
    UeGrades unit{.ue_code = std::move(code),
                  .is_rattrapage = passed_resit,
                  .evaluations = std::move(evaluations),
                  .ects = known != credits.end() ? known->second : default_credits};
    // Reads the evaluations from the unit, since the parameter has been moved from. The letters
    // below depend on this average.
    unit.weighted_average = weighted_average(unit.evaluations);
    const Letter school = unit.weighted_average ? school_letter(*unit.weighted_average, passed_resit) : no_letter;
    const Letter standard = unit.weighted_average ? standard_letter(*unit.weighted_average) : no_letter;
    unit.letter_grade = school.letter;
    unit.gpa_coeff = school.points;
    unit.std_letter_grade = standard.letter;
    unit.std_gpa_coeff = standard.points;
    return unit;
}

// A resit only tells whether it was passed; its marks do not join the unit's evaluations. With an
// ordinary mark of 8 and a resit of 12, the average stays 8, the unit is flagged, and the school
// letter is "E" while the standard one is "D".
std::vector<UeGrades> units_of(std::vector<Block> blocks, const CreditMap& credits) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<GradeEntry>, std::less<>> ordinary;
    std::vector<std::string> resit_order;
    std::set<std::string, std::less<>> passed_resits;
    for (Block& block : blocks) {
        if (block.is_resit) {
            resit_order.push_back(block.code);
            // One mark of at least 10 in any resit block of the code is enough.
            const bool passed = std::ranges::any_of(block.evaluations, [](const GradeEntry& entry) {
                return entry.grade && reaches(*entry.grade, passing_resit);
            });
            if (passed) passed_resits.insert(block.code);
            continue;
        }
        // The map sorts by code, so `order` keeps the order of the page. A code that comes back
        // adds its evaluations to the unit already there.
        auto [unit, first] = ordinary.try_emplace(block.code);
        if (first) order.push_back(block.code);
        std::ranges::move(block.evaluations, std::back_inserter(unit->second));
    }
    // A code re-sat with no ordinary unit is a unit of its own, listed once, where its first resit stands.
    std::set<std::string_view> resits_listed;
    for (const std::string& code : resit_order) {
        // The set holds views into `resit_order`, which must not change while it is in use.
        if (!ordinary.contains(code) && resits_listed.insert(code).second) order.push_back(code);
    }

    std::vector<UeGrades> units;
    for (std::string& code : order) {
        // For a code that only a resit names, the lookup creates an empty list: the unit then has
        // no evaluations, no average and no letter.
        auto evaluations = std::move(ordinary[code]);
        // Asked before the next line moves `code` away.
        const bool passed = passed_resits.contains(code);
        units.push_back(unit_of(std::move(code), std::move(evaluations), passed, credits));
    }
    return units;
}

// Adds onto `total_ects`, so it must run once per report. Units of 6 credits at 4.0 points and 3
// credits at 2.5 give (24 + 7.5) / 9 = 3.5. An ungraded unit of 3 credits raises the total to 12
// and leaves that 3.5 as it is.
void add_totals(GradesReport& report) {
    double graded_credits = 0;
    double points = 0;
    double standard_points = 0;
    for (const UeGrades& unit : report.ues) {
        report.total_ects += unit.ects;
        if (!unit.weighted_average) continue;
        graded_credits += unit.ects;
        points += unit.gpa_coeff * unit.ects;
        standard_points += unit.std_gpa_coeff * unit.ects;
    }
    if (graded_credits <= 0) return;
    report.gpa = points / graded_credits;
    report.std_gpa = standard_points / graded_credits;
}

// The report's title ends with its state and the student's name, before the first field of the student's record.
std::string student_name(const html::Document& document) {
    // Joined with spaces so that words from neighbouring elements do not run together.
    const std::string all = text::collapse_whitespace(text::join(document.root().text_pieces(), " "));
    const std::string_view heading = text::before(all, "Etudiant");
    // The state words come before the title because they follow it: in "RELEVE DE NOTES PROVISOIRE
    // X Y", splitting at the title first would give "PROVISOIRE X Y" as the name.
    for (const std::string_view marker : {"PROVISOIRE", "DEFINITIF", "RELEVE DE NOTES"}) {
        const auto halves = text::rsplit_once(heading, marker);
        if (!halves) continue;
        const std::string_view name = text::trim(halves->after);
        // An empty or overlong candidate makes the next marker be tried; if none fits, the name is
        // left empty.
        if (!name.empty() && name.size() <= max_name_bytes) return std::string(name);
    }
    return {};
}

}  // namespace

// The word must be followed by a plain or no-break space, so "Evaluations INF110" is refused.
// Further blanks before the code are trimmed, and the code ends at the first character that is not
// an ASCII letter or digit.
std::optional<std::string> parse_ue_header(std::string_view text) {
    text = text::trim(text);
    for (const std::string_view word : heading_words) {
        const auto rest = text::strip_prefix(text, word);
        if (!rest) continue;
        // The portal sometimes writes a no-break space, which must not hide the code.
        const auto after =
            rest->starts_with(' ') ? std::optional(rest->substr(1)) : text::strip_prefix(*rest, no_break_space);
        if (!after) continue;
        const std::string_view code = leading_alnum(text::trim(*after));
        if (!code.empty()) return std::string(code);
    }
    return std::nullopt;
}

std::optional<double> parse_grade_number(std::string_view text) {
    // The report writes a decimal comma: "12,5" becomes "12.5".
    const std::string number = text::replace_all(text::trim(text), ",", ".");
    // The parser below also takes "inf" and "nan", which no report means.
    const bool plain = std::ranges::all_of(number, [](char c) {
        return text::is_ascii_digit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    });
    // This filter looks at single characters only. Text such as "1-2" gets past it and is left to
    // the parser.
    if (!plain) return std::nullopt;
    return text::parse<double>(number);
}

std::optional<GradesReport> parse_grades_page(std::string_view page, const CreditMap& credits) {
    const auto document = html::Document::parse(page);
    if (!document) return std::nullopt;
    GradesReport report{.ues = units_of(read_blocks(*document), credits), .student_name = student_name(*document)};
    // Needs the finished units, so it comes after `units_of`.
    add_totals(report);
    return report;
}

std::vector<std::string> report_ue_codes(std::string_view page) {
    std::string plain(page);
    // The raw text still has its entities undecoded, so each spelling of the no-break space is
    // made a plain one, which the marker below expects.
    for (const std::string_view blank : {std::string_view("&nbsp;"), std::string_view("&#160;"), no_break_space})
        plain = text::replace_all(plain, blank, " ");

    std::vector<std::string> codes;
    // Codes after "Evaluation" are all listed before those found only after "Rattrapage", so this
    // is not always the order of the page.
    for (const std::string_view word : heading_words) {
        const std::string marker = std::string(word) + ' ';
        for (std::size_t at = plain.find(marker); at != std::string::npos;
             at = plain.find(marker, at + marker.size())) {
            const std::size_t end = text::floor_boundary(plain, at + marker.size() + code_window_bytes);
            // The slice starts at the word itself, because `parse_ue_header` expects to strip it.
            auto code = parse_ue_header(std::string_view(plain).substr(at, end - at));
            if (code && std::ranges::find(codes, *code) == codes.end()) codes.push_back(std::move(*code));
        }
    }
    return codes;
}

// The views point into `codes`, which must outlive the result.
std::vector<std::string_view> codes_without_credits(std::span<const std::string> codes, const CreditMap& credits) {
    std::vector<std::string_view> missing;
    for (const std::string& code : codes) {
        if (!credits.contains(code)) missing.emplace_back(code);
    }
    return missing;
}

}  // namespace kova::grades

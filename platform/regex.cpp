/*
 * Searches UTF-8 text with ICU in place: the text is opened as a UText whose positions are byte
 * offsets, so they index the caller's string directly. The public searches all run through
 * Regex::search and differ in how many matches they let it collect. The views in a match point
 * into the searched text, which must outlive them.
 */
#include "platform/regex.hpp"

#include <cstdint>
#include <limits>

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "platform/icu_status.hpp"

namespace kova {
namespace {

// ICU counts its time in units of 10,000 steps; this allows 200 steps a byte on top of a fixed allowance.
std::int32_t time_limit_for(std::string_view text) {
    // For 1,000 bytes this gives 100 + 20 = 120 units, or 1,200,000 steps.
    return static_cast<std::int32_t>(100 + text.size() / 50);
}

Regex::Match current_match(const icu::RegexMatcher& matcher, std::string_view text, UErrorCode& status) {
    Regex::Match match{.begin = static_cast<std::size_t>(matcher.start64(status)),
                       .end = static_cast<std::size_t>(matcher.end64(status))};
    for (std::int32_t group = 0; group <= matcher.groupCount(); ++group) {
        const std::int64_t begin = matcher.start64(group, status);
        auto& captured = match.groups.emplace_back();
        // A group that took no part starts at -1. Its entry stays empty but is still there, so
        // that indexes agree with group numbers.
        if (begin >= 0) captured = text.substr(begin, matcher.end64(group, status) - begin);
    }
    return match;
}

}  // namespace

struct Regex::Pattern {
    std::unique_ptr<icu::RegexPattern> compiled;
};

Regex::Regex(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), UREGEX_UNIX_LINES, status));
    throw_on_failure(status);
    pattern_ = std::make_shared<const Pattern>(std::move(compiled));
}

std::vector<Regex::Match> Regex::search(std::string_view text, std::size_t limit) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::LocalUTextPointer input(utext_openUTF8(nullptr, text.data(), std::ssize(text), &status));
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern_->compiled->matcher(status));
    // ICU calls do nothing once the status holds a failure, so one check covers both steps above.
    throw_on_failure(status);
    matcher->reset(input.getAlias());
    matcher->setTimeLimit(time_limit_for(text), status);

    std::vector<Match> matches;
    // Running out of time makes find return false, which ends the loop with the matches found so
    // far.
    while (matches.size() < limit && matcher->find(status) != 0)
        matches.push_back(current_match(*matcher, text, status));
    return matches;
}

std::optional<Regex::Match> Regex::find(std::string_view text) const {
    auto matches = search(text, 1);
    if (matches.empty()) return std::nullopt;
    return std::move(matches.front());
}

std::vector<Regex::Match> Regex::find_all(std::string_view text) const {
    return search(text, std::numeric_limits<std::size_t>::max());
}

std::string Regex::replace_all(std::string_view text, std::string_view replacement) const {
    std::string result;
    std::size_t copied = 0;
    // With "#" for runs of digits, "a1b22" has matches at 1-2 and 3-5, so "a#" and then "b#" are
    // appended, and the tail is empty.
    for (const Match& match : find_all(text)) {
        result.append(text.substr(copied, match.begin - copied)).append(replacement);
        copied = match.end;
    }
    return result.append(text.substr(copied));
}

}  // namespace kova

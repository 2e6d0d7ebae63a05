#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

/// A compiled pattern over UTF-8 text, in which \b, \d, \s and \w are Unicode's; flags go inline, as in "(?is)".
/// Any thread may use one, so compile it once as a `static const`. The engine backtracks, and a search that takes far
/// more steps than its text is long gives up and finds nothing more.
class Regex {
public:
    /// Views into the text that was searched. Group 0 is the whole match.
    struct Match {
        std::vector<std::optional<std::string_view>> groups;
        std::size_t begin = 0;
        std::size_t end = 0;

        /// Empty for a group that took no part.
        [[nodiscard]] std::string_view operator[](std::size_t group) const { return groups.at(group).value_or(""); }
    };

    /// Throws on a bad pattern.
    explicit Regex(std::string_view pattern);

    [[nodiscard]] std::optional<Match> find(std::string_view text) const;
    [[nodiscard]] std::vector<Match> find_all(std::string_view text) const;
    /// `replacement` is inserted as it stands.
    [[nodiscard]] std::string replace_all(std::string_view text, std::string_view replacement) const;

private:
    struct Pattern;

    [[nodiscard]] std::vector<Match> search(std::string_view text, std::size_t limit) const;

    std::shared_ptr<const Pattern> pattern_;
};

}  // namespace kova

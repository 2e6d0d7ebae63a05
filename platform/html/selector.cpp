#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/html.hpp"
#include "platform/text.hpp"

namespace kova::html {

class Selector::Parser {
public:
    explicit Parser(std::string_view text) : text_(text), rest_(text) {}

    std::vector<Chain> alternatives() {
        std::vector<Chain> chains{chain()};
        while (take(",")) chains.push_back(chain());
        return chains;
    }

private:
    using Test = Condition::Test;

    Chain chain() {
        skip_blanks();
        Chain steps{step(false)};
        while (!rest_.empty() && !rest_.starts_with(',')) steps.push_back(step(take(">")));
        return steps;
    }

    Step step(bool is_child) {
        skip_blanks();
        Step step{.tag = text::ascii_lower(word()), .is_child = is_child};
        while (auto next = condition()) step.conditions.push_back(std::move(*next));
        require(!step.tag.empty() || !step.conditions.empty());
        skip_blanks();
        return step;
    }

    std::optional<Condition> condition() {
        if (take("#")) return Condition{"id", Test::equals, name()};
        if (take(".")) return Condition{"class", Test::has_word, name()};
        if (!take("[")) return std::nullopt;

        Condition condition{.attribute = text::ascii_lower(name())};
        if (take("]")) return condition;
        condition.test = take("*") ? Test::contains : Test::equals;
        require(take("="));
        condition.value = value();
        require(take("]"));
        return condition;
    }

    std::string value() {
        if (!take("\"")) return name();
        const auto quoted = text::split_once(rest_, "\"");
        require(quoted.has_value());
        rest_ = quoted->after;
        return std::string(quoted->before);
    }

    std::string name() {
        const std::string_view name = word();
        require(!name.empty());
        return std::string(name);
    }

    std::string_view word() {
        const auto in_word = [](char c) { return text::is_ascii_alnum(c) || c == '-' || c == '_'; };
        const std::string_view word(rest_.begin(), std::ranges::find_if_not(rest_, in_word));
        rest_.remove_prefix(word.size());
        return word;
    }

    bool take(std::string_view sign) {
        const auto after = text::strip_prefix(rest_, sign);
        rest_ = after.value_or(rest_);
        return after.has_value();
    }

    void skip_blanks() { rest_ = text::trim_start(rest_); }

    void require(bool sound) const {
        if (!sound) throw std::invalid_argument("unsupported selector: " + std::string(text_));
    }

    std::string_view text_;
    std::string_view rest_;
};

Selector::Selector(std::string_view text) : alternatives_(Parser(text).alternatives()) {}

bool Selector::matches(Element element) const {
    return std::ranges::any_of(alternatives_,
                               [&](const Chain& chain) { return matches(chain, chain.size() - 1, element); });
}

// Recurses once per step of the selector, whatever the depth of the page.
bool Selector::matches(const Chain& chain, std::size_t last_step, Element element) {
    const Step& step = chain[last_step];
    if (!step.tag.empty() && step.tag != element.name()) return false;
    if (!std::ranges::all_of(step.conditions, [&](const Condition& one) { return one.holds_for(element); }))
        return false;
    if (last_step == 0) return true;
    for (auto above = element.parent(); above; above = above->parent()) {
        if (matches(chain, last_step - 1, *above)) return true;
        if (step.is_child) break;
    }
    return false;
}

bool Selector::Condition::holds_for(Element element) const {
    const auto actual = element.attribute(attribute);
    if (!actual) return false;
    switch (test) {
        case Test::present: return true;
        // Browsers take type="HIDDEN" for "hidden", and old pages rely on it.
        case Test::equals:
            return attribute == "type" ? text::equals_ignoring_ascii_case(*actual, value) : *actual == value;
        case Test::contains: return actual->contains(value);
        case Test::has_word: return actual->contains(value) && std::ranges::count(text::words(*actual), value) != 0;
    }
    std::unreachable();
}

}  // namespace kova::html

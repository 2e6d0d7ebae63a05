#pragma once

#include <concepts>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/embedded_file.hpp"

/// HTML templates in Mustache's notation.
namespace kova::templates {

/// Writes each of `"&'<>` as a numeric entity, which makes `text` safe between tags and in a quoted attribute.
[[nodiscard]] std::string escape_html(std::string_view text);

struct Value;
using Values = std::vector<Value>;

/// What a name stands for. A section is skipped for an empty text, a false flag and an empty list.
struct Value {
    Value(std::string name, std::string_view text) : name(std::move(name)), content(std::string(text)) {}
    Value(std::string name, std::same_as<bool> auto flag) : name(std::move(name)), content(flag) {}
    template <std::integral Number>
        requires(!std::same_as<Number, bool>)
    Value(std::string name, Number number) : name(std::move(name)), content(std::to_string(number)) {}
    Value(std::string name, std::vector<Values> rows) : name(std::move(name)), content(std::move(rows)) {}

    std::string name;
    std::variant<std::string, bool, std::vector<Values>> content;
};

/// A set of templates, parsed once, that any thread may render. `{{> name}}` includes another file of the set:
///  - an .html file as part of the template;
///  - a .js module after the modules that it imports, each once and without their `import` statements. They end up in
///    one scope, so their top-level names must differ and an import cannot rename;
///  - any other file as it stands.
/// Only .html files are searched for tags, so no value can reach a script or a style.
class Library {
public:
    /// Throws std::invalid_argument when a template is malformed or a file that is asked for is missing.
    explicit Library(std::span<const EmbeddedFile> files);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library();

    /// Fails when there is no such template, or when it uses a name that `values` lacks.
    [[nodiscard]] std::expected<std::string, std::string> render(std::string_view name, const Values& values) const;

private:
    struct Parsed;
    std::unique_ptr<Parsed> parsed_;
};

}  // namespace kova::templates

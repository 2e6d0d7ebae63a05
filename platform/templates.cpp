/*
 * Renders HTML pages from Mustache templates embedded in the program. Building a Library parses
 * each .html file once: included markup is spliced into the source, while included scripts and
 * styles are kept beside the tree as attachments, and a missing file or bad syntax throws.
 * Rendering turns the given values into Mustache data and resolves names through Lookup, which
 * tries attachments before values. A name found in neither makes the rendering fail with an error
 * instead of leaving a gap.
 */
#include "platform/templates.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include <fmt/format.h>
#include <kainjow/mustache.hpp>

#include "platform/text.hpp"

namespace kova::templates {
namespace {

namespace mustache = kainjow::mustache;

using Files = std::span<const EmbeddedFile>;
/// Scripts and styles by file name, ready to be written.
using Attachments = std::map<std::string, mustache::data, std::less<>>;

std::string_view text_of(Files files, std::string_view name) {
    const auto file = std::ranges::find(files, name, &EmbeddedFile::name);
    if (file == files.end()) throw std::invalid_argument(fmt::format("no file {} among the templates", name));
    return file->bytes;
}

// Appends a script after the modules that it imports, so that what it uses is defined first. A
// name is marked as seen before its imports are followed, so a module shared by several is written
// once and a circle of imports ends.
void append_module(std::string& script, Files files, const std::filesystem::path& name, std::set<std::string>& seen) {
    if (!seen.insert(name.generic_string()).second) return;

    std::string body;
    bool in_import = false;
    for (const std::string_view line : text::lines(text_of(files, name.generic_string()))) {
        // An import may span lines: all are dropped up to the one that ends in a single quote and
        // a semicolon, which names the file.
        in_import = in_import || line.starts_with("import ");
        if (!in_import) {
            body.append(line).push_back('\n');
        } else if (const auto quoted = text::strip_suffix(line, "';")) {
            // In web/main.js, an import from './util.js' gives "./util.js" here, which is joined
            // to "web" and normalised to "web/util.js", the form in which files are looked up.
            const std::string_view imported = quoted->substr(quoted->rfind('\'') + 1);
            append_module(script, files, (name.parent_path() / imported).lexically_normal(), seen);
            in_import = false;
        }
    }
    script += body;
}

std::string attachment_text(Files files, std::string_view name) {
    if (!name.ends_with(".js")) return std::string(text_of(files, name));
    std::string script;
    std::set<std::string> seen;
    append_module(script, files, name, seen);
    return script;
}

// Mustache would parse an included file again at every rendering, scripts and all. So markup is spliced in beforehand,
// and any other file becomes an unescaped value under its own name.
std::string with_includes(Files files, std::string_view source, Attachments& attachments) {
    std::string spliced;
    while (const auto opening = text::split_once(source, "{{>")) {
        const auto tag = text::split_once(opening->after, "}}");
        // A tag that is never closed stays in the text as it is, for the Mustache parser to judge.
        if (!tag) break;
        const std::string_view name = text::trim(tag->before);
        spliced += opening->before;
        if (name.ends_with(".html")) {
            // Nested markup adds to the same attachments, since it ends up in the same template.
            spliced += with_includes(files, text::trim(text_of(files, name)), attachments);
        } else {
            // A script included twice is assembled once, and both places refer to it by name.
            if (!attachments.contains(name)) attachments.emplace(name, attachment_text(files, name));
            spliced.append("{{&").append(name).append("}}");
        }
        source = tag->after;
    }
    return spliced.append(source);
}

mustache::data to_data(const Values& values);

struct ToData {
    mustache::data operator()(bool flag) const { return flag; }
    mustache::data operator()(const std::string& text) const {
        // An empty text becomes false, so that a section on it is left out and an inverted one
        // shown, while the name still counts as known.
        return text.empty() ? mustache::data(false) : mustache::data(text);
    }
    mustache::data operator()(const std::vector<Values>& rows) const {
        mustache::data list(mustache::data::type::list);
        for (const Values& row : rows) list.push_back(to_data(row));
        return list;
    }
};

mustache::data to_data(const Values& values) {
    mustache::data object;
    for (const auto& [name, content] : values) object[name] = std::visit(ToData{}, content);
    return object;
}

/// Finds values and attachments, and notes a name that is neither, where Mustache would silently write nothing.
class Lookup : public mustache::context<std::string> {
public:
    // Both are kept by reference and must outlive the lookup.
    Lookup(const mustache::data& values, const Attachments& attachments)
        : context(&values), attachments_(attachments) {}

    const mustache::data* get(const std::string& name) const override {
        // Mustache reads a dot as a step into a nested value, so a name such as "app.js" has to be
        // looked up whole first.
        if (const auto attachment = attachments_.find(name); attachment != attachments_.end()) {
            return &attachment->second;
        }
        const mustache::data* value = context::get(name);
        // Only the last unknown name is kept. Names inside a section that is left out are not
        // looked up, so they go unnoticed.
        if (!value) unknown_name_ = name;
        return value;
    }

    [[nodiscard]] const std::string& unknown_name() const { return unknown_name_; }

private:
    const Attachments& attachments_;
    mutable std::string unknown_name_;
};

/// As much of a stream as Mustache needs.
struct Output {
    std::string text;

    void operator<<(const std::string& piece) { text += piece; }
};

struct Template {
    mustache::mustache tree;
    Attachments attachments;
    // The size of the markup and its attachments, used only to reserve room for the output.
    std::size_t fixed_bytes;
};

Template parse(Files files, const EmbeddedFile& file) {
    Attachments attachments;
    const std::string source = with_includes(files, file.bytes, attachments);
    mustache::mustache tree(source);
    if (!tree.is_valid()) throw std::invalid_argument(fmt::format("{}: {}", file.name, tree.error_message()));
    // This applies to plain tags but not to those with an ampersand, so attachments are written
    // unchanged.
    tree.set_custom_escape(escape_html);

    std::size_t fixed_bytes = source.size();
    // Markup of 2,000 bytes with a script of 30,000 gives 32,000, to which render adds 4,096 for
    // the values.
    for (const auto& [name, attachment] : attachments) fixed_bytes += attachment.string_value().size();
    return {std::move(tree), std::move(attachments), fixed_bytes};
}

}  // namespace

// Both kinds of quote are escaped, so the result can also stand in a quoted attribute. Each
// character is looked at once, so the ampersands written here are not escaped again.
std::string escape_html(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '"': escaped += "&#34;"; break;
            case '&': escaped += "&#38;"; break;
            case '\'': escaped += "&#39;"; break;
            case '<': escaped += "&#60;"; break;
            case '>': escaped += "&#62;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

struct Library::Parsed {
    // The transparent comparison lets render search by a string_view without building a string.
    std::map<std::string, Template, std::less<>> templates;
};

Library::Library(std::span<const EmbeddedFile> files) : parsed_(std::make_unique<Parsed>()) {
    for (const EmbeddedFile& file : files) {
        // Markup meant only for inclusion is parsed as a template too, so it has to be valid by
        // itself.
        if (file.name.ends_with(".html")) parsed_->templates.emplace(file.name, parse(files, file));
    }
}

Library::~Library() = default;

std::expected<std::string, std::string> Library::render(std::string_view name, const Values& values) const {
    const auto found = parsed_->templates.find(name);
    if (found == parsed_->templates.end()) return std::unexpected(fmt::format("no template {}", name));
    auto& [tree, attachments, fixed_bytes] = found->second;

    constexpr std::size_t room_for_values = 4096;
    Output output;
    output.text.reserve(fixed_bytes + room_for_values);
    const mustache::data data = to_data(values);
    Lookup lookup(data, attachments);
    // Not const, but it changes the tree only for partials and lambdas, and there are none.
    tree.render(lookup, output);

    // Lookup can only note a missing name while the tree is rendered, so the check comes
    // afterwards and the finished text is discarded.
    if (!lookup.unknown_name().empty()) {
        return std::unexpected(fmt::format("{}: no value for {}", name, lookup.unknown_name()));
    }
    // The text is a member of a local, which a return does not move by itself, so without the move
    // the page would be copied.
    return std::move(output.text);
}

}  // namespace kova::templates

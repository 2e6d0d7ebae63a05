/*
 * Looks up page scripts among the files embedded in the build and writes the local token into one
 * of them as a JavaScript string. A missing script or placeholder throws std::logic_error.
 */
#include "page_script.hpp"

#include <algorithm>
#include <stdexcept>

#include "embedded.hpp"

namespace kova::shell {
namespace {

// The quotes belong to the match, because `string_literal` brings its own.
constexpr std::string_view token_placeholder = "'__KOVA_LOCAL_TOKEN__'";

std::string_view page_file(std::string_view name) {
    const auto files = embedded_page_scripts();
    const auto found = std::ranges::find(files, name, &EmbeddedFile::name);
    if (found == files.end()) throw std::logic_error("the build left out page/" + std::string(name));
    return found->bytes;
}

// Quotes the text and escapes backslashes and double quotes: a"b, three characters, becomes
// "a\"b", six.
std::string string_literal(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') literal += '\\';
        literal += c;
    }
    return literal + '"';
}

}  // namespace

std::string init_script(std::string_view local_token) {
    std::string script(page_file("page/page_script.js"));
    const auto at = script.find(token_placeholder);
    if (at == std::string::npos) throw std::logic_error("page/page_script.js has no place for the token");
    return script.replace(at, token_placeholder.size(), string_literal(local_token));
}

std::string_view desktop_interface_script() {
    return page_file("page/desktop_interface.js");
}

}  // namespace kova::shell

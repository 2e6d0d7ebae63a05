#pragma once

#include <string>

namespace kova::json {

/// Why a text could not be read.
struct Error {
    enum class Kind {
        syntax,        ///< The text is not JSON.
        end_of_input,  ///< The text stops inside a value.
        data,          ///< The text is JSON, but not of the form asked for.
    };

    Kind kind = Kind::syntax;
    /// What is wrong and where: "missing field `url` at line 1 column 2". It may quote the text, so is not for logs.
    std::string message;
    /// The same without any value from the text.
    std::string redacted;
    /// The member or element that a data error lies in, as in "[2].code". Empty at the top level.
    std::string path;

    [[nodiscard]] bool is_data() const { return kind == Kind::data; }

    /// The message as the sender of a request body is told it.
    [[nodiscard]] std::string message_with_path() const { return path.empty() ? message : path + ": " + message; }
};

}  // namespace kova::json

#include "auth/sign_in_error.hpp"

#include <utility>

namespace kova {

std::string SignInError::message() const {
    switch (kind) {
        case Kind::http: return "HTTP error: " + detail;
        case Kind::parse: return "Parse error: " + detail;
        case Kind::auth: return "Auth failed: " + detail;
    }
    std::unreachable();
}

std::unexpected<SignInError> sign_in_failure(SignInError::Kind kind, std::string detail) {
    return std::unexpected(SignInError{kind, std::move(detail)});
}

}  // namespace kova

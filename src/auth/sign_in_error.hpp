#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace kova {

/// Why a walk through the single sign-on ended early. Its text holds no secret.
struct SignInError {
    enum class Kind : std::uint8_t { http, parse, auth };

    Kind kind;
    std::string detail;

    [[nodiscard]] std::string message() const;

    bool operator==(const SignInError&) const = default;
};

template <class T>
using SignInResult = std::expected<T, SignInError>;

[[nodiscard]] std::unexpected<SignInError> sign_in_failure(SignInError::Kind kind, std::string detail);

}  // namespace kova

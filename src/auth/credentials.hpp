#pragma once

#include <string>
#include <utility>

#include "platform/secret_text.hpp"

namespace kova {

/// What a student typed. There is one of it for each sign-in, and its password wipes itself when it goes.
struct Credentials {
    Credentials(std::string typed_username, SecretText typed_password)
        : username(std::move(typed_username)), password(std::move(typed_password)) {}
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;

    std::string username;
    SecretText password;
};

}  // namespace kova

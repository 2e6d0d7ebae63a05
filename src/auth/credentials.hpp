#pragma once

#include <string>
#include <utility>

#include "platform/crypto.hpp"

namespace kova {

/// What a student typed. There is one of it for each sign-in, and its password is wiped when it goes.
struct Credentials {
    /// Takes the password out of `typed_password`, which is left wiped.
    Credentials(std::string typed_username, std::string& typed_password)
        : username(std::move(typed_username)), password(typed_password) {
        crypto::wipe(typed_password);
    }
    ~Credentials() { crypto::wipe(password); }
    Credentials(const Credentials&) = delete;
    Credentials& operator=(const Credentials&) = delete;

    std::string username;
    std::string password;
};

}  // namespace kova

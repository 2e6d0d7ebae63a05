#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time.hpp"
#include "platform/url.hpp"

namespace kova::http {

/// Keeps cookies by a browser's rules for domain, path, expiry and Secure. One thread at a time may use it.
class CookieJar {
public:
    /// Takes the value of a Set-Cookie header that came from `from`. What a browser would refuse is ignored.
    void store(const Url& from, std::string_view set_cookie);
    /// The value of the Cookie header for a request to `to`; empty when no cookie goes there.
    [[nodiscard]] std::string header_for(const Url& to) const;

private:
    struct Cookie {
        std::string name;
        std::string value;
        std::string domain;
        std::string path;
        bool host_only = true;
        bool secure = false;
        std::optional<WallTime> expiry;

        void apply_attributes(std::string_view attributes);
        [[nodiscard]] bool goes_to(const Url& url) const;
    };

    std::vector<Cookie> cookies_;
};

}  // namespace kova::http

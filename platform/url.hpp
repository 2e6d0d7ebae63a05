#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

/// An absolute address, read by the parser that also sends our requests: the host checked is the host reached.
/// Only http and https addresses are taken apart; any other has a scheme and a path, and no host.
class Url {
public:
    /// The error is a short English reason, such as "relative URL without a base".
    [[nodiscard]] static std::expected<Url, std::string> parse(std::string_view text);
    /// Where a link or a redirect to `reference` leads from here.
    [[nodiscard]] std::expected<Url, std::string> resolve(std::string_view reference) const;

    /// Normalised as a browser does it: "HTTPS://Host:443/a/../b c" gives "https://host/b%20c".
    [[nodiscard]] const std::string& text() const { return text_; }
    /// Lower case.
    [[nodiscard]] const std::string& scheme() const { return scheme_; }
    /// Lower-case ASCII; an IPv6 address keeps its brackets.
    [[nodiscard]] const std::string& host() const { return host_; }
    /// Empty for the scheme's default.
    [[nodiscard]] std::optional<std::uint16_t> port() const { return port_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    /// Still encoded, without its "?".
    [[nodiscard]] const std::string& query() const { return query_; }
    [[nodiscard]] bool has_credentials() const { return has_credentials_; }
    /// "https://host:port", or "null" for an address that has no such origin.
    [[nodiscard]] std::string origin() const;

private:
    Url() = default;
    static Url opaque(const std::string& scheme, std::string_view rest);
    static std::expected<Url, std::string> web(const std::string& scheme, std::string_view address);

    std::string text_;
    std::string scheme_;
    std::string host_;
    std::optional<std::uint16_t> port_;
    std::string path_;
    std::string query_;
    bool has_credentials_ = false;
};

/// `address` as it may be logged: without credentials, query values or fragment.
[[nodiscard]] std::string loggable_url(std::string_view address);

}  // namespace kova

/*
 * Judges addresses by their text and picks a student's calendar export link out of a page.
 * `https_host` is the base of the domain check and of the link search: it gives a host in lower
 * case without port or final dot, or nothing when the authority looks odd.
 * `find_calendar_export_url` tries each https address on the page in turn, and
 * `canonical_export_url` accepts one only if host, path marker and login all match, then writes it
 * afresh.
 */
#include "core/ical/addresses.hpp"

#include <algorithm>
#include <cstddef>

#include <fmt/core.h>

#include "platform/text.hpp"
#include "platform/url.hpp"

namespace kova::ical {
namespace {

constexpr std::string_view https_prefix = "https://";
constexpr std::size_t max_address_bytes = 2047;

// The port goes first, then the final dot it may have hidden: "Host.:443" gives "host".
std::string without_port(std::string_view authority) {
    return text::ascii_lower(text::trim_end(text::before(authority, ":"), "."));
}

// Some parsers end the host at a backslash and others drop tabs from it, so either could hide the host reached.
bool is_suspect_in_authority(char32_t c) {
    // In an authority, what stands before "@" is user information and not the host.
    return c == '@' || c == '\\' || text::is_space(c) || text::is_control(c);
}

/// Still percent-encoded. The first parameter of that name decides, and an empty value counts as none.
std::optional<std::string_view> query_param_value(std::string_view query, std::string_view name) {
    // With "login=&login=x" the result is empty, because the first parameter of that name ends the
    // search.
    for (const std::string_view parameter : text::split(query, "&")) {
        const auto halves = text::split_once(parameter, "=");
        if (halves && halves->before == name)
            return halves->after.empty() ? std::nullopt : std::optional(halves->after);
    }
    return std::nullopt;
}

/// The same for a bare user name and for its e-mail address, percent-encoded or not.
std::string login_local_part(std::string_view login) {
    // "%40" is the percent-encoded "@", so "AB@c", "AB%40c" and "ab" all give "ab".
    return text::ascii_lower(text::before(text::before(text::trim(login), "@"), "%40"));
}

// Returns the offset of the first blank, quote, angle bracket or backslash from `start` on, or the
// size of the page when there is none.
std::size_t end_of_link(std::string_view page, std::size_t start) {
    constexpr std::u32string_view delimiters = U"\"'<>\\";
    for (std::string_view rest = page.substr(start); !rest.empty();) {
        const std::size_t position = page.size() - rest.size();
        const char32_t c = text::pop_front(rest);
        if (text::is_space(c) || delimiters.contains(c)) return position;
    }
    return page.size();
}

// `owner` must already be in the form that `login_local_part` gives.
std::optional<std::string> canonical_export_url(std::string_view link, std::string_view domain,
                                                std::string_view owner) {
    const auto halves = text::split_once(link, "?");
    if (!halves) return std::nullopt;
    const auto [address, query] = *halves;
    const auto host = https_host(address);
    if (!host || !address.contains("veldcal") || !host_in_domain(address, domain)) return std::nullopt;

    const auto login = query_param_value(query, "login");
    const auto check = query_param_value(query, "check");
    if (!login || !check || login_local_part(*login) != owner) return std::nullopt;
    // Only the host and two parameters of the link survive; its port, path and other parameters
    // are dropped. Both values are still percent-encoded, so they are inserted as they stand.
    return fmt::format("https://{}/veldcal/getics?login={}&check={}", *host, *login, *check);
}

}  // namespace

bool is_public_https_url(std::string_view address) {
    if (address.size() > max_address_bytes) return false;
    const auto url = Url::parse(address);
    // A host that starts with "[" is an IPv6 literal.
    if (!url || url->scheme() != "https" || url->host().starts_with('[')) return false;

    // "localhost" and the services beside us ("redis", "postgres") have no dot, bar the final one of an absolute name.
    const std::string_view host = text::trim_end(url->host(), ".");
    // A name without a dot cannot be split and is refused. A last label made of digits marks an
    // IPv4 address rather than a name.
    const auto labels = text::rsplit_once(host, ".");
    return labels && !text::is_digits(labels->after) && labels->after != "internal" && host != "localhost.localdomain";
}

std::string url_parent_domain(std::string_view address) {
    address = text::trim(address);
    // Loops so that a scheme pasted twice is removed twice.
    for (const std::string_view scheme : {"https://", "http://"}) {
        while (address.starts_with(scheme)) address.remove_prefix(scheme.size());
    }
    const std::string host = without_port(text::before(address, "/"));
    // The first label goes only if two remain: "a.b.c" gives "b.c", while "b.c" stays whole.
    return std::ranges::count(host, '.') >= 2 ? host.substr(host.find('.') + 1) : host;
}

std::optional<std::string> https_host(std::string_view address) {
    const auto rest = text::strip_prefix(text::trim(address), https_prefix);
    if (!rest) return std::nullopt;
    // The authority ends at the first "/", "?" or "#", or with the address if there is none.
    const std::string_view authority = rest->substr(0, rest->find_first_of("/?#"));
    if (std::ranges::any_of(text::Characters(authority), is_suspect_in_authority)) return std::nullopt;

    std::string host = without_port(authority);
    if (host.empty()) return std::nullopt;
    return host;
}

bool host_in_domain(std::string_view address, std::string_view domain) {
    const auto host = https_host(address);
    if (!host || domain.empty()) return false;
    const std::string wanted = text::ascii_lower(domain);
    // The added dot makes the match fall on a label: "a.b.c" is in "b.c", but "ab.c" is not.
    return *host == wanted || host->ends_with("." + wanted);
}

std::optional<std::string> find_calendar_export_url(std::string_view page, std::string_view domain,
                                                    std::string_view login) {
    const std::string owner = login_local_part(login);
    if (owner.empty()) return std::nullopt;

    // Kept from one round to the next, so that addresses nested in a long link do not each scan it
    // to its end again.
    std::size_t end = 0;
    for (std::size_t start = page.find(https_prefix); start != std::string_view::npos;
         start = page.find(https_prefix, start + https_prefix.size())) {
        // An address quoted inside another ends where that one does.
        if (start >= end) end = end_of_link(page, start);
        // Measured from this start, so an address nested in an overlong link may still be short
        // enough.
        if (end - start > max_address_bytes) continue;
        // HTML writes "&" as "&amp;"; left so, the second parameter would be named "amp;check" and
        // not be found.
        const std::string link = text::replace_all(page.substr(start, end - start), "&amp;", "&");
        if (auto address = canonical_export_url(link, domain, owner)) return address;
    }
    return std::nullopt;
}

}  // namespace kova::ical

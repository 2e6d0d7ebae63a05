/*
 * Parses, normalises and resolves addresses much as a browser reads them, and reduces them to a
 * form for logs. Url::parse tidies the text and reads the scheme; http and https go to web, where
 * libcurl splits the address, normal_host settles the host and the text is put together again from
 * the parts, while other schemes go to opaque almost as they stand. Url::resolve only builds an
 * absolute address and hands it to parse, so a resolved reference passes the same checks as one
 * given in full.
 */
#include "platform/url.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include <curl/curl.h>
#include <fmt/format.h>
#include <unicode/uidna.h>

#include "platform/icu_status.hpp"
#include "platform/text.hpp"

namespace kova {
namespace {

constexpr std::string_view invalid_host = "invalid domain character";

bool is_web_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

/// Lower case; empty for a relative reference.
std::string scheme_of(std::string_view address) {
    const auto halves = text::split_once(address, ":");
    // A colon further on does not make a scheme: "/a:b" starts with no letter, and "page?x:y" has
    // a "?" before the colon. "localhost:8080", however, reads as the scheme "localhost".
    if (!halves || halves->before.empty() || !text::is_ascii_alpha(halves->before.front())) return {};
    const bool well_formed = std::ranges::all_of(
        halves->before, [](char c) { return text::is_ascii_alnum(c) || c == '+' || c == '-' || c == '.'; });
    return well_formed ? text::ascii_lower(halves->before) : std::string();
}

/// Mends what a browser mends and libcurl refuses or reads otherwise: stray white space, backslashes, raw bytes.
std::string tidy(std::string_view address) {
    // With a signed char, bytes from 0x80 up would be negative and count as padding.
    const auto is_padding = [](unsigned char byte) { return byte <= ' '; };
    while (!address.empty() && is_padding(address.front())) address.remove_prefix(1);
    while (!address.empty() && is_padding(address.back())) address.remove_suffix(1);

    std::string tidied;
    bool before_query = true;
    for (const unsigned char byte : address) {
        // Dropped wherever they stand, even inside the scheme or host, as browsers do.
        if (byte == '\t' || byte == '\n' || byte == '\r') continue;
        if (byte == '?' || byte == '#') before_query = false;
        if (byte <= ' ' || byte >= 0x7F || byte == '"' || byte == '<' || byte == '>') {
            // "é" becomes "%C3%A9". A "%" is left alone, so text that is already tidy comes out
            // unchanged, which lets resolve pass tidied text to parse.
            tidied += fmt::format("%{:02X}", byte);
        } else {
            // After the first "?" or "#" a backslash is data and no longer a path separator.
            tidied += byte == '\\' && before_query ? '/' : static_cast<char>(byte);
        }
    }
    return tidied;
}

std::expected<std::string, std::string> international_to_ascii(std::string_view host) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::LocalUIDNAPointer idna(
        uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status));
    throw_on_failure(status);

    // A DNS name is shorter than this; a result that does not fit sets a failing status and is
    // refused below.
    std::array<char, 256> ascii{};
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int length = uidna_nameToASCII_UTF8(idna.getAlias(), host.begin(), static_cast<int>(host.size()),
                                              ascii.data(), ascii.size(), &info, &status);
    // The status reports that the conversion itself failed, and info.errors that the name breaks a
    // rule, so both have to be looked at.
    if (U_FAILURE(status) != 0 || info.errors != 0) return std::unexpected("invalid international domain name");
    return std::string(ascii.data(), length);
}

bool ends_in_a_number(std::string_view host) {
    // Without a dot, npos + 1 is 0 and the whole host is the label. A last label such as "7" or
    // "0x1f" marks the host as a would-be IPv4 address.
    const std::string_view label = host.substr(host.rfind('.') + 1);
    return text::is_digits(label) ||
           (label.starts_with("0x") && std::ranges::all_of(label.substr(2), text::is_ascii_hex));
}

bool is_dotted_quad(std::string_view host) {
    const auto numbers = text::split(host, ".");
    return numbers.size() == 4 && std::ranges::all_of(numbers, [](std::string_view number) {
               // parse alone would accept a sign, so is_digits comes first. The 8-bit type refuses
               // anything above 255.
               return text::is_digits(number) && text::parse<std::uint8_t>(number).has_value();
           });
}

std::expected<std::string, std::string> normal_host(std::string_view written) {
    // A bracketed IPv6 address contains signs that are forbidden in names, so it leaves before
    // that check.
    if (written.starts_with('[')) return text::ascii_lower(written);
    auto host = text::is_ascii(written) ? text::ascii_lower(written) : international_to_ascii(written);
    if (!host) return host;
    if (host->empty()) return std::unexpected("empty host");
    // Tested on the normal form, because conversion can produce signs that the written host did
    // not contain.
    const auto is_forbidden = [](char c) { return c <= ' ' || std::string_view("#%/:<>?@[\\]^|\x7F").contains(c); };
    if (std::ranges::any_of(*host, is_forbidden)) return std::unexpected(std::string(invalid_host));

    const auto undotted = text::strip_suffix(*host, ".");
    // A final dot would leave an empty last label and hide the number from the checks in parse.
    // "a.7." thus becomes "a.7", while a name such as "host.name." keeps its dot.
    return undotted && ends_in_a_number(*undotted) ? std::string(*undotted) : *host;
}

std::string reason_for(CURLUcode code) {
    switch (code) {
        case CURLUE_NO_HOST: return "empty host";
        case CURLUE_BAD_PORT_NUMBER: return "invalid port number";
        case CURLUE_BAD_IPV6: return "invalid IPv6 address";
        case CURLUE_BAD_HOSTNAME: return std::string(invalid_host);
        default: return curl_url_strerror(code);
    }
}

// Owns a libcurl URL handle for the length of one parse; the parts it hands out are copies.
class CurlUrl {
public:
    CurlUrl() {
        if (!handle_) throw std::bad_alloc();
    }

    CURLUcode read(const std::string& address) {
        return curl_url_set(handle_.get(), CURLUPART_URL, address.c_str(), 0);
    }

    [[nodiscard]] std::string part(CURLUPart which, unsigned flags = 0) const {
        char* value = nullptr;
        // A part that is absent leaves value null and reads as "", so callers cannot tell a
        // missing query from an empty one.
        curl_url_get(handle_.get(), which, &value, flags);
        // libcurl allocates the string, and only curl_free may release it.
        const std::unique_ptr<char, decltype(&curl_free)> owned(value, curl_free);
        return owned ? owned.get() : "";
    }

private:
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle_{curl_url(), curl_url_cleanup};
};

std::string after_mark(char mark, const std::string& part) {
    // An empty part gets no mark, so the rebuilt text has no bare "?" or "#".
    return part.empty() ? part : mark + part;
}

}  // namespace

std::expected<Url, std::string> Url::parse(std::string_view text) {
    const std::string address = tidy(text);
    const std::string scheme = scheme_of(address);
    if (scheme.empty()) return std::unexpected("relative URL without a base");
    if (!is_web_scheme(scheme)) return opaque(scheme, std::string_view(address).substr(scheme.size() + 1));

    // A host that was escaped or written in full-width digits shows itself as an IP address only once it is normal.
    auto url = web(scheme, address);
    // libcurl now sees the normal host and turns spellings with hexadecimal or with fewer than
    // four numbers into a dotted quad.
    if (url && ends_in_a_number(url->host_)) url = web(scheme, url->text_);
    // What still ends in a number without being a dotted quad, such as "a.7", is refused.
    if (url && ends_in_a_number(url->host_) && !is_dotted_quad(url->host_) && !url->host_.starts_with('[')) {
        return std::unexpected("invalid IPv4 address");
    }
    return url;
}

Url Url::opaque(const std::string& scheme, std::string_view rest) {
    Url url;
    url.scheme_ = scheme;
    url.text_ = fmt::format("{}:{}", scheme, rest);
    // The path stops before the query, while text_ keeps everything. No host is looked for.
    url.path_ = rest.substr(0, rest.find_first_of("?#"));
    return url;
}

std::expected<Url, std::string> Url::web(const std::string& scheme, std::string_view address) {
    const std::string_view rest = text::trim_start(address.substr(scheme.size() + 1), "/");
    CurlUrl parts;
    if (const auto code = parts.read(fmt::format("{}://{}", scheme, rest))) return std::unexpected(reason_for(code));
    const std::string written_host = parts.part(CURLUPART_HOST);
    auto host = normal_host(written_host);
    if (!host) return std::unexpected(host.error());
    // ICU maps a few letters to ASCII signs, U+037E to ";" for one, which libcurl refuses once the name is written out.
    if (!text::is_ascii(written_host)) {
        // This second handle only checks the written-out name; the parts still come from the
        // first.
        if (const auto code = CurlUrl().read(fmt::format("{}://{}/", scheme, *host))) {
            return std::unexpected(reason_for(code));
        }
    }

    Url url;
    url.scheme_ = scheme;
    url.host_ = std::move(*host);
    // The scheme's default port counts as none, so https with and without ":443" has the same
    // origin and text.
    url.port_ = text::parse<std::uint16_t>(parts.part(CURLUPART_PORT, CURLU_NO_DEFAULT_PORT));
    url.path_ = parts.part(CURLUPART_PATH);
    url.query_ = parts.part(CURLUPART_QUERY);
    const std::string credentials = parts.part(CURLUPART_USER) + after_mark(':', parts.part(CURLUPART_PASSWORD));
    url.has_credentials_ = !credentials.empty();

    // origin() reads scheme_, host_ and port_, which must be set by now. It leaves out
    // credentials, so they are inserted afterwards, right behind "://".
    url.text_ =
        url.origin() + url.path_ + after_mark('?', url.query_) + after_mark('#', parts.part(CURLUPART_FRAGMENT));
    if (url.has_credentials_) url.text_.insert(scheme.size() + std::string_view("://").size(), credentials + '@');
    return url;
}

std::expected<Url, std::string> Url::resolve(std::string_view reference) const {
    const std::string tidied = tidy(reference);
    const std::string scheme = scheme_of(tidied);
    // A different scheme makes the reference absolute. A base that is not a web address cannot be
    // built upon, so a relative reference to it fails in parse.
    if (!is_web_scheme(scheme_) || (!scheme.empty() && scheme != scheme_)) return parse(tidied);

    // A reference that repeats the base's scheme, such as "http:page", is read as relative, as
    // browsers do.
    const std::string relative = scheme.empty() ? tidied : tidied.substr(scheme.size() + 1);
    if (relative.starts_with("//")) return parse(scheme_ + ':' + relative);
    // Keeps the base's path and query, and drops its fragment even when the reference is empty.
    if (relative.empty() || relative.starts_with('#')) return parse(std::string(text::before(text_, "#")) + relative);

    // The search starts behind "://" so as not to stop at its slashes. Credentials of the base
    // remain in root.
    const std::string root = text_.substr(0, text_.find('/', scheme_.size() + std::string_view("://").size()));
    if (relative.starts_with('/')) return parse(root + relative);
    if (relative.starts_with('?')) return parse(root + path_ + relative);
    // Everything after the last slash gives way: "c" against "/a/b" gives "/a/c". Segments such as
    // ".." are resolved by libcurl during parse.
    return parse(root + path_.substr(0, path_.rfind('/') + 1) + relative);
}

std::string Url::origin() const {
    if (!is_web_scheme(scheme_)) return "null";
    return port_ ? fmt::format("{}://{}:{}", scheme_, host_, *port_) : fmt::format("{}://{}", scheme_, host_);
}

std::string loggable_url(std::string_view address) {
    const auto url = Url::parse(address);
    // The rebuilt form lacks credentials and fragment; an address that does not parse or has no
    // host is only cut at "#". The views below point into whole, so it has to stay alive until the
    // end.
    const std::string whole = url && !url->host().empty() ? url->origin() + url->path() + after_mark('?', url->query())
                                                          : std::string(text::before(address, "#"));
    const auto [path, query] = text::split_once(whole, "?").value_or(text::Halves{whole, ""});
    // Values also travel in paths, as in ";jsessionid=..." and "app://token=...".
    if (const auto value = path.find('='); value != std::string_view::npos)
        return std::string(path.substr(0, value + 1));
    if (query.empty()) return std::string(path);

    std::vector<std::string_view> names;
    // Keeps names and drops values. A field without "=" might be a value itself, and npos + 1 = 0
    // leaves nothing of it: "a=1&b" becomes "a=&".
    for (const std::string_view field : text::split(query, "&")) names.push_back(field.substr(0, field.find('=') + 1));
    return fmt::format("{}?{}", path, text::join(names, "&"));
}

}  // namespace kova

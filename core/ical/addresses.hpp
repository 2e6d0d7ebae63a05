#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Which calendar addresses may be downloaded, and where a student's own is found.
namespace kova::ical {

/// Whether `address` is an https URL that names its host by a public domain name: no IP address, and none of the names
/// under which a server reaches its neighbours. The name is not looked up.
[[nodiscard]] bool is_public_https_url(std::string_view address);

/// The host of `address` in lower case, without its first label when it has three or more.
[[nodiscard]] std::string url_parent_domain(std::string_view address);

/// The host of an https address in lower case. Empty for any other scheme, and for an authority that holds credentials
/// or anything that URL parsers disagree on.
[[nodiscard]] std::optional<std::string> https_host(std::string_view address);

/// Whether `address` is an https address on `domain` or on a host below it.
[[nodiscard]] bool host_in_domain(std::string_view address, std::string_view domain);

/// The first link of a portal page that leads to the calendar export of `login` on `domain`, in its canonical form.
[[nodiscard]] std::optional<std::string> find_calendar_export_url(std::string_view page, std::string_view domain,
                                                                  std::string_view login);

}  // namespace kova::ical

#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/sign_in_error.hpp"
#include "platform/percent_encoding.hpp"

// The single sign-on moves a browser from page to page with forms. These functions find the one to submit.
namespace kova {

struct SsoForm {
    using Fields = std::map<std::string, std::string>;

    std::string action;
    Fields fields;

    [[nodiscard]] FormFields field_list() const { return {fields.begin(), fields.end()}; }
    /// In byte order.
    [[nodiscard]] std::vector<std::string> field_names() const;
};

// For the portal, whose walk says why it stopped

/// A link that is absolute already is not even checked.
[[nodiscard]] SignInResult<std::string> resolve_url(std::string_view link, std::string_view page_url);

/// The login form with its hidden fields.
[[nodiscard]] SignInResult<SsoForm> parse_cas_form(std::string_view page, std::string_view page_url);
/// The first form that carries such a message. Its action is as written.
[[nodiscard]] SignInResult<SsoForm> parse_saml_request_form(std::string_view page);
[[nodiscard]] SignInResult<SsoForm> parse_saml_response_form(std::string_view page);
/// The first form, with the fields that a browser sends when its accepting button is pressed: that button alone, the
/// first one whose name holds no refusal, of the form's submit inputs and buttons; boxes only when ticked; nothing
/// disabled.
[[nodiscard]] SignInResult<SsoForm> parse_auto_form(std::string_view page, std::string_view page_url);

// For the hub and Moodle, whose pages escape an action twice. A form without an action is of no use to them.

/// A link that cannot be resolved comes back as it is.
[[nodiscard]] std::string resolve_url_lenient(std::string_view link, std::string_view page_url);

[[nodiscard]] std::optional<SsoForm> parse_cas_form_unescaped(std::string_view page, std::string_view page_url);
/// The first form, sent as `parse_auto_form` sends it.
[[nodiscard]] std::optional<SsoForm> parse_auto_form_unescaped(std::string_view page, std::string_view page_url);
[[nodiscard]] std::optional<std::string> form_action_url(std::string_view page, std::string_view page_url);

/// Whether a form of `page` has a password input. After the credentials have been posted, that is the sign-on turning
/// them down.
[[nodiscard]] bool asks_for_password(std::string_view page);

/// Leaves a consent form with the button that accepts.
void drop_reject_fields(SsoForm& form);

// For the portal's bridge

/// The first form of the hand-over page, with its named inputs. Its action is as written.
[[nodiscard]] std::optional<SsoForm> parse_bridge_form(std::string_view page);

}  // namespace kova

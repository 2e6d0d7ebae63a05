#include "auth/sso_forms.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ranges>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/html.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/url.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova::auth"};

const html::Selector any_form("form");
const html::Selector login_form(R"(#fm1, form[action*="login"])");
const html::Selector any_input("input");
const html::Selector hidden_input("input[type=hidden]");
const html::Selector form_input("form input");
const html::Selector form_control("input, button");

constexpr std::array<std::string_view, 5> refusal_words{"reject", "cancel", "deny", "abort", "back"};
constexpr std::string_view default_bridge_action = "/commun/aspxtoasp.asp";

struct WrittenForm {
    std::optional<std::string> action;
    SsoForm::Fields fields;
};

using FormReader = WrittenForm (*)(html::Element form);
using InputFilter = bool (*)(html::Element input);

std::unexpected<SignInError> unreadable(std::string reason) {
    return sign_in_failure(SignInError::Kind::parse, std::move(reason));
}

bool is_named(html::Element input) {
    return !input.attribute("name").value_or("").empty();
}

// A browser never sends a disabled control, whatever its kind.
bool is_enabled(html::Element control) {
    return !control.attribute("disabled").has_value();
}

bool is_enabled_and_named(html::Element control) {
    return is_enabled(control) && is_named(control);
}

WrittenForm read_form(html::Element form, const html::Selector& inputs, InputFilter wanted) {
    WrittenForm written{.action = std::optional<std::string>(form.attribute("action"))};
    for (const html::Element input : form.select(inputs)) {
        if (!wanted(input)) continue;
        written.fields[std::string(input.attribute("name").value_or(""))] = input.attribute("value").value_or("");
    }
    return written;
}

enum class Control : std::uint8_t { field, checkable, submit, inert_button };

// A <button> of no type, or of one it does not know, submits the form, as a browser takes it.
Control kind_of(html::Element control) {
    const std::string type = text::lower(control.attribute("type").value_or(""));
    if (type == "reset" || type == "button") return Control::inert_button;
    if (type == "submit" || control.name() == "button") return Control::submit;
    if (type == "checkbox" || type == "radio") return Control::checkable;
    return Control::field;
}

enum class Refusals : std::uint8_t { logged, silent };

bool refuses(std::string_view name, Refusals refusals) {
    const std::string lowered = text::lower(name);
    const bool refusing = std::ranges::any_of(refusal_words, [&](auto word) { return lowered.contains(word); });
    if (refusing && refusals == Refusals::logged) logger.debug(fmt::format("Skipping reject submit button: {}", name));
    return refusing;
}

// What a browser sends when the first submit control that does not refuse is pressed: of all the form's buttons that
// one alone, boxes only when ticked, and nothing disabled.
WrittenForm read_as_submitted(html::Element form, Refusals refusals) {
    WrittenForm written{.action = std::optional<std::string>(form.attribute("action"))};
    bool pressed = false;
    for (const html::Element control : form.select(form_control)) {
        if (!is_enabled_and_named(control)) continue;
        const std::string name(control.attribute("name").value_or(""));
        const auto value = control.attribute("value");
        switch (kind_of(control)) {
            case Control::field: written.fields[name] = value.value_or(""); break;
            case Control::checkable:
                if (control.attribute("checked")) written.fields[name] = value.value_or("on");
                break;
            case Control::submit:
                if (refuses(name, refusals) || pressed) break;
                pressed = true;
                written.fields[name] = value.value_or("");
                break;
            case Control::inert_button: break;
        }
    }
    return written;
}

std::optional<WrittenForm> first_form(std::string_view page, const html::Selector& forms, FormReader read) {
    const auto document = html::Document::parse(page);
    const auto form = document ? document->select_first(forms) : std::nullopt;
    if (!form) return std::nullopt;
    return read(*form);
}

std::optional<WrittenForm> cas_form(std::string_view page) {
    auto form = first_form(page, login_form,
                           [](html::Element form) { return read_form(form, hidden_input, is_enabled_and_named); });
    if (form) form->fields.try_emplace("_eventId", "submit");
    return form;
}

SignInResult<SsoForm> saml_form(std::string_view page, const std::string& message, std::string_view name_in_errors) {
    const auto document = html::Document::parse(page);
    for (const html::Element element : document ? document->select(any_form) : std::vector<html::Element>()) {
        WrittenForm form = read_form(element, hidden_input, is_enabled);
        if (!form.fields.contains(message)) continue;
        if (!form.action) return unreadable(fmt::format("{} form has no action", name_in_errors));
        return SsoForm{std::move(*form.action), std::move(form.fields)};
    }
    return unreadable(fmt::format("No {} form found in HTML", message));
}

SignInResult<SsoForm> resolved(WrittenForm form, std::string_view page_url) {
    auto action = resolve_url(form.action.value_or(""), page_url);
    if (!action) return std::unexpected(std::move(action.error()));
    return SsoForm{std::move(*action), std::move(form.fields)};
}

std::optional<SsoForm> unescaped(std::optional<WrittenForm> form, std::string_view page_url) {
    if (!form || !form->action) return std::nullopt;
    return SsoForm{resolve_url_lenient(text::replace_all(*form->action, "&amp;", "&"), page_url),
                   std::move(form->fields)};
}

}  // namespace

std::vector<std::string> SsoForm::field_names() const {
    const auto names = std::views::keys(fields);
    return {names.begin(), names.end()};
}

SignInResult<std::string> resolve_url(std::string_view link, std::string_view page_url) {
    if (link.starts_with("http://") || link.starts_with("https://")) return std::string(link);
    auto url = Url::parse(page_url);
    if (url) url = url->resolve(link);
    if (!url) return unreadable(std::move(url.error()));
    return url->text();
}

SignInResult<SsoForm> parse_cas_form(std::string_view page, std::string_view page_url) {
    auto form = cas_form(page);
    if (!form) return unreadable("No CAS login form found");
    return resolved(std::move(*form), page_url);
}

SignInResult<SsoForm> parse_saml_request_form(std::string_view page) {
    return saml_form(page, "SAMLRequest", "SAML");
}

SignInResult<SsoForm> parse_saml_response_form(std::string_view page) {
    return saml_form(page, "SAMLResponse", "SAMLResponse");
}

SignInResult<SsoForm> parse_auto_form(std::string_view page, std::string_view page_url) {
    auto written =
        first_form(page, any_form, [](html::Element form) { return read_as_submitted(form, Refusals::logged); });
    if (!written) return unreadable("No form found in HTML");
    auto form = resolved(std::move(*written), page_url);
    if (form) {
        logger.debug(
            fmt::format("Extracted form: action={}, fields={}", loggable_url(form->action), form->field_names()));
    }
    return form;
}

std::string resolve_url_lenient(std::string_view link, std::string_view page_url) {
    return resolve_url(link, page_url).value_or(std::string(link));
}

std::optional<SsoForm> parse_cas_form_unescaped(std::string_view page, std::string_view page_url) {
    return unescaped(cas_form(page), page_url);
}

std::optional<SsoForm> parse_auto_form_unescaped(std::string_view page, std::string_view page_url) {
    auto written =
        first_form(page, any_form, [](html::Element form) { return read_as_submitted(form, Refusals::silent); });
    return unescaped(std::move(written), page_url);
}

std::optional<std::string> form_action_url(std::string_view page, std::string_view page_url) {
    auto form = parse_auto_form_unescaped(page, page_url);
    if (!form) return std::nullopt;
    return std::move(form->action);
}

bool asks_for_password(std::string_view page) {
    const auto document = html::Document::parse(page);
    if (!document) return false;
    return std::ranges::any_of(document->select(form_input), [](html::Element input) {
        return text::equals_ignoring_ascii_case(input.attribute("type").value_or(""), "password");
    });
}

void drop_reject_fields(SsoForm& form) {
    std::erase_if(form.fields, [](const auto& field) { return text::lower(field.first).contains("reject"); });
}

std::optional<SsoForm> parse_bridge_form(std::string_view page) {
    auto form = first_form(page, any_form, [](html::Element form) {
        return read_form(form, any_input, [](html::Element input) { return input.attribute("name").has_value(); });
    });
    if (!form) return std::nullopt;
    return SsoForm{form->action.value_or(std::string(default_bridge_action)), std::move(form->fields)};
}

}  // namespace kova

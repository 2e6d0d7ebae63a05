/*
 * Finds a student's attendance sheet among the files of a Moodle course and turns its PDF into a
 * StudentSheet. cached_sheet_lookup is the outer layer: it answers from the user's stored result
 * or runs lookup_sheet, which takes a name, lists the course, picks a file and reads it. Three
 * stores of different reach are in play: the lookup belongs to one user, the file listing to the
 * whole course, and the unit list to a campus and TAF. A LookupFailure means the search could not
 * be made, whereas a missing or unreadable sheet is a proper result and is stored.
 */
#include "modules/emargement/sheet_lookup.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "cache/keys.hpp"
#include "core/emargement/sheet_files.hpp"
#include "core/emargement/sheet_text.hpp"
#include "modules/catalogue/catalogue.hpp"
#include "modules/emargement/extraction.hpp"
#include "modules/moodle/courses.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace kova::emargement {
namespace {

constexpr log::Target logger{"kova::modules::emargement"};

// Together with the hour of unpublished_lifetime this sets how late a new file may show: a lookup
// made from a listing 59 minutes old is itself kept for 60, so nearly two hours.
constexpr auto listing_lifetime = std::chrono::seconds(3600);
// Frees the lock when its holder never reaches the del in course_listing.
constexpr auto listing_lock_lifetime = std::chrono::seconds(30);
// Spent sleeping on the request's own thread, so it adds directly to the student's wait.
constexpr auto listing_retry_delay = std::chrono::milliseconds(300);
// Used for every lookup that is not a StudentSheet, unreadable sheets included.
constexpr auto unpublished_lifetime = std::chrono::seconds(3600);
/// A sheet is one page; anything larger is not one, and is not read whole.
constexpr std::size_t max_sheet_bytes = 8 * 1024 * 1024;

using CourseFiles = std::vector<CourseFile>;

// An empty `family` means that no name is known, and lookup_sheet then stops before it asks for
// the listing.
struct Names {
    std::string family;
    std::string full;
};

// The session's display name is tried first because it costs no request; Moodle is asked only when
// no surname can be drawn from it.
Names student_names(const AppState& app, const UserSession& session) {
    std::string family = surname_from_full_name(session.display_name);
    if (!family.empty()) return {std::move(family), std::string(text::trim(session.display_name))};
    const auto site = moodle::call_web_service(app, session.moodle_token, "core_webservice_get_site_info");
    if (!site) return {};
    auto surname = moodle_family_name(*site);
    if (!surname) return {};
    return {std::move(*surname), moodle_display_name(*site)};
}

// Moodle answers with an array of sections on success and with an object that carries a `message`
// on an error of its own, so the JSON type decides which case this is.
std::expected<CourseFiles, LookupFailure> fetch_listing(const AppState& app, const UserSession& session) {
    const std::int64_t course = app.config.emargement_course_id;
    const auto contents = moodle::call_web_service(app, session.moodle_token, "core_course_get_contents",
                                                   fmt::format("&courseid={}", course));
    if (!contents) return std::unexpected(LookupFailure{contents.error()});
    if (const json::Array* sections = contents->as_array()) return course_files_from_contents(*sections);
    const auto message = (*contents)["message"].as_string();
    return std::unexpected(LookupFailure{
        fmt::format("course {}: {}", course, message ? *message : std::string_view("unexpected answer"))});
}

// The key names the course alone, so one student's fetch serves all the others for an hour. The
// lock only thins out simultaneous fetches: a caller who does not get it waits 300 ms, looks once
// more, then fetches with their own token.
std::expected<CourseFiles, LookupFailure> course_listing(const AppState& app, const UserSession& session) {
    const std::int64_t course = app.config.emargement_course_id;
    const std::string key = keys::sheet_files(course);
    if (const auto stored = app.cache.get_json<CourseFiles>(key)) return *stored;

    std::expected<CourseFiles, LookupFailure> fetched;
    const std::string lock = keys::sheet_files_lock(course);
    if (app.cache.set_nx_ex(lock, listing_lock_lifetime)) {
        fetched = fetch_listing(app, session);
        app.cache.del(lock);
    } else {
        // Somebody else is fetching it: give them a moment, then do without them.
        app.clock.sleep_for(listing_retry_delay);
        if (const auto stored = app.cache.get_json<CourseFiles>(key)) return *stored;
        fetched = fetch_listing(app, session);
    }
    // An empty listing is returned but not stored, so the next caller asks Moodle again instead of
    // finding no files for an hour.
    if (fetched && !fetched->empty()) app.cache.set_json(key, *fetched, listing_lifetime);
    return fetched;
}

// Every way of not getting the bytes ends as `download`, an empty body included; the log alone
// tells an oversized file from a refusal.
std::expected<std::string, SheetProblem> download_sheet(const AppState& app, const CourseFile& file,
                                                        std::string_view token) {
    const auto address = sheet_download_address(file.fileurl, app.school.moodle_origin, token);
    if (!address) return std::unexpected(SheetProblem::download);
    const auto reply = app.http.send({.url = *address, .max_body_bytes = max_sheet_bytes});
    if (!reply) {
        if (reply.error().kind == http::Failure::Kind::too_large)
            logger.warn("emargement: file too large to be a sheet");
        return std::unexpected(SheetProblem::download);
    }
    if (!reply->ok()) {
        logger.warn("emargement: file download refused", {{"status", reply->status}});
        return std::unexpected(SheetProblem::download);
    }
    if (reply->body.empty()) return std::unexpected(SheetProblem::download);
    return reply->body;
}

// The extension is checked first, so a file of another type costs no download. After that each
// step needs the one before it: bytes, text, header, units.
std::expected<SheetLookup, SheetProblem> read_sheet(const AppState& app, const UserSession& session,
                                                    const CourseFile& file, std::string_view folder_campus) {
    if (!has_pdf_extension(file.filename)) return std::unexpected(SheetProblem::not_pdf);
    const auto pdf = download_sheet(app, file, session.moodle_token);
    if (!pdf) return std::unexpected(pdf.error());
    const auto text = extract_sheet_text(*pdf);
    if (!text) return std::unexpected(SheetProblem::no_text);
    auto header = read_sheet_header(*text);
    if (!header) return std::unexpected(SheetProblem::header);

    // The folder's campus wins over the printed one, which only serves when the folder names none.
    // The result also chooses the class whose unit list is read or written.
    std::string campus = folder_campus.empty() ? header->campus : std::string(folder_campus);
    // Must come before the sheet is built, because the header and the campus are moved away there.
    auto units = catalogue_ue_titles(app, session, *header, campus);
    StudentSheet sheet{.header = std::move(*header),
                       .campus = std::move(campus),
                       .filename = file.filename,
                       .ue = std::move(units.ue),
                       .ue_shared = units.shared,
                       .unlabelled = {},
                       .composed = false};
    sheet.unlabelled = unlabelled_codes(sheet.ue);
    return sheet;
}

/// How the log names what went wrong, which is not how the stored lookup writes it.
std::string_view problem_log_name(SheetProblem problem) {
    switch (problem) {
        case SheetProblem::not_pdf: return "NotPdf";
        case SheetProblem::download: return "Download";
        case SheetProblem::no_text: return "NoText";
        case SheetProblem::header: return "Header";
    }
    // Reached only by a value without a case above, which would be logged with an empty reason.
    return "";
}

// One untitled unit whose code holds a digit is enough to load the catalogue. With "MATH" and
// "INF204" both untitled, the second triggers the load and add_catalogue_titles then looks up
// both; "MATH" alone would trigger nothing.
bool needs_catalogue(const std::vector<SheetUe>& units) {
    return std::ranges::any_of(units, [](const SheetUe& unit) {
        return unit.label.empty() && std::ranges::any_of(unit.code, [](char c) { return text::is_ascii_digit(c); });
    });
}

// Fills gaps only: a title printed on the sheet is kept. Codes are compared trimmed and without
// regard to ASCII case, so " inf204 " finds "INF204", and the first matching entry wins.
void add_catalogue_titles(std::vector<SheetUe>& units, const catalogue::Catalogue& catalogue) {
    for (SheetUe& unit : units) {
        const std::string_view code = text::trim(unit.code);
        if (!unit.label.empty() || code.empty()) continue;
        const auto entry = std::ranges::find_if(catalogue, [&](const UeListEntry& e) {
            return text::equals_ignoring_ascii_case(text::trim(e.code), code);
        });
        if (entry != catalogue.end()) unit.label = text::trim(entry->title);
    }
}

}  // namespace

// Both catalogue_ue_titles, which writes the list, and composed_student_sheet, which reads it,
// take the key from here; building it differently in one place would part them.
std::optional<std::string> class_units_key(std::string_view campus, std::string_view taf) {
    const auto parts = class_key_parts(campus, taf);
    if (!parts) return std::nullopt;
    return keys::sheet_units(parts->campus, parts->taf);
}

TitledUnits catalogue_ue_titles(const AppState& app, const UserSession& session, const SheetHeader& header,
                                std::string_view campus) {
    const auto key = class_units_key(campus, header.taf);
    const auto stored = key ? app.cache.get_json<std::vector<SheetUe>>(*key) : nullptr;
    // A borrowed list is marked shared and returned as it stands. It is not written back, so
    // borrowing does not extend its life.
    if (header.ue.empty()) {
        if (stored && !stored->empty()) return {*stored, true};
        return {};
    }
    std::vector<SheetUe> units = header.ue;
    if (needs_catalogue(units)) {
        // The student is waiting for this page, so the catalogue does not give way to their own requests.
        const auto catalogue = catalogue::load_catalogue(app, session);
        // Returns before the store below, so that a list left untitled by a failed load does not
        // stay for the class.
        if (!catalogue) return {std::move(units), false};
        add_catalogue_titles(units, **catalogue);
    }
    // Replaces the list the class had, even when some codes found no title in the catalogue.
    if (key) app.cache.set_json(*key, units, app.config.emargement_ue_ttl);
    return {std::move(units), false};
}

std::expected<SheetLookup, LookupFailure> lookup_sheet(const AppState& app, const UserSession& session) {
    if (session.moodle_token.empty()) return std::unexpected(LookupFailure{"no Moodle token"});
    const Names names = student_names(app, session);
    if (names.family.empty()) return std::unexpected(LookupFailure{"no student name to search for"});

    const auto files = course_listing(app, session);
    if (!files) return std::unexpected(files.error());
    const auto file = choose_sheet_file(*files, names.family, names.full);
    // The folders go along with the searched name, so that the result can show where the search
    // was made.
    if (!file) return SheetNotPublished{.searched_name = names.family, .folders = distinct_folders(*files)};

    // Empty when the folder names no campus, which makes read_sheet fall back on the printed one.
    const std::string campus(campus_in_text(file->folder).value_or(""));
    auto read = read_sheet(app, session, *file, campus);
    if (read) return std::move(*read);
    logger.info("emargement: sheet unreadable", {{"file", file->filename}, {"reason", problem_log_name(read.error())}});
    return SheetUnreadable{.filename = file->filename, .campus = campus, .reason = read.error()};
}

// A failure is passed on without being stored, so the next call tries again. A failed download is
// different: it arrives as SheetUnreadable and stays for the hour.
std::expected<SheetLookup, LookupFailure> cached_sheet_lookup(const AppState& app, const UserSession& session) {
    const std::string key = keys::sheet_lookup(session.user_id);
    if (const auto stored = app.cache.get_json<SheetLookup>(key)) return *stored;
    auto found = lookup_sheet(app, session);
    if (!found) return found;
    const bool ready = std::holds_alternative<StudentSheet>(*found);
    app.cache.set_json(key, *found, ready ? app.config.emargement_header_ttl : unpublished_lifetime);
    return found;
}

}  // namespace kova::emargement

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Every key of the cache. A key's prefix decides whether its value may reach the shared service and how much of it may
/// be logged: see key_classes.hpp before making up a new one.
namespace kova::keys {

/// `prefix`, which ends in a colon, then the identifiers with colons between them.
template <class... More>
[[nodiscard]] std::string make(std::string_view prefix, std::string_view first, const More&... more) {
    std::string key(prefix);
    key.append(first);
    (key.append(":").append(more), ...);
    return key;
}

// Sessions

inline std::string session(std::string_view session_id) {
    return make("session:", session_id);
}
inline std::string session_lock(std::string_view session_id) {
    return make("session:lock:", session_id);
}
inline std::string session_pings(std::string_view session_id) {
    return make("session:ping:", session_id);
}
inline std::string bridge_touch(std::string_view session_id) {
    return make("session:veldtouch:", session_id);
}
inline std::string bridge_revival(std::string_view session_id) {
    return make("bridgerevive:", session_id);
}

// Sign-in

inline std::string login_attempts(std::string_view client_ip) {
    return make("rl:login:", client_ip);
}
/// The sync tokens handed out lately to one client address.
inline std::string sync_tokens_issued(std::string_view client_ip) {
    return make("rl:sync:", client_ip);
}
inline std::string hand_off(std::string_view token) {
    return make("handoff:", token);
}
inline std::string hub_results(std::string_view user_id) {
    return make("hub:ue:", user_id);
}
inline std::string moodle_courses(std::string_view user_id) {
    return make("moodle:", user_id);
}

// Agenda

inline std::string campus_votes(std::string_view user_id) {
    return make("campusvotes:", user_id);
}
inline std::string group_week(std::string_view group_id, std::string_view day) {
    return make("events:", group_id, day);
}
inline std::string user_week(std::string_view group_id, std::string_view user_id, std::string_view day) {
    return make("events:user:", group_id, user_id, day);
}
/// Present while the list under `week_key` comes from a page cut short, which a calendar program must not be given.
inline std::string week_cut_short(std::string_view week_key) {
    return std::string(week_key) + ":cut";
}
inline std::string week_reread(std::string_view group_id, std::string_view user_id, std::string_view day) {
    return make("events:user:reread:", group_id, user_id, day);
}
inline std::string group_year(std::string_view group_id) {
    return make("events:year:", group_id);
}
inline std::string user_year(std::string_view group_id, std::string_view user_id) {
    return make("events:user:year:", group_id, user_id);
}
/// Beside the year under `year_key`: the Mondays of the weeks in it that no page showed whole.
inline std::string year_weeks_cut_short(std::string_view year_key) {
    return std::string(year_key) + ":cut";
}
inline std::string own_events(std::string_view user_id) {
    return make("evown:", user_id);
}
/// Lives for a moment after all the events of the user's feed were added to `own_events`.
inline std::string feed_indexed(std::string_view user_id) {
    return make("evown:feed:", user_id);
}
/// Lives for a moment after the events of a week of the user's were added to `own_events`.
inline std::string week_indexed(std::string_view user_id, std::string_view week_key) {
    return make("evown:week:", user_id, week_key);
}
inline std::string event_detail(std::string_view event_id, std::string_view date) {
    return make("detail:v2:", event_id, date);
}
/// The backfill's copy of a detail, which lives longer.
inline std::string year_detail(std::string_view event_id, std::string_view date) {
    return make("detail:year:", event_id, date);
}
inline std::string campus_voted(std::string_view user_id, std::string_view day) {
    return make("campusvoted:", user_id, day);
}
inline std::string schedule_snapshot(std::string_view user_id, std::string_view monday) {
    return make("sched:snapshot:v2:", user_id, monday);
}
inline std::string announced_change(std::string_view user_id, std::string_view change) {
    return make("sched:announced:", user_id, change);
}
inline std::string scan_lock(std::string_view group_id, std::string_view user_id) {
    return make("scan:lock:", group_id, user_id);
}
inline std::string scan_progress(std::string_view group_id, std::string_view user_id) {
    return make("scan:progress:", group_id, user_id);
}
/// These two take a group's id, and a user's after it for a year that is not shared.
template <class... Ids>
std::string backfill_lock(const Ids&... ids) {
    return make("scan:evedet:lock:", ids...);
}
template <class... Ids>
std::string recent_backfill(const Ids&... ids) {
    return make("scan:evedet:recent:", ids...);
}
/// Held at the shared service while one instance loads the value of `key`.
inline std::string flight(std::string_view key) {
    return make("flight:", key);
}

// Feeds

inline std::string feed_url(std::string_view user_id) {
    return make("ical_feed:", user_id);
}
inline std::string feed_events(std::string_view user_id) {
    return make("ical:", user_id);
}
inline std::string subscription(std::string_view token) {
    return make("ical_token:", token);
}
inline std::string subscription_token(std::string_view user_id) {
    return make("ical_user:", user_id);
}
inline std::string dead_subscription(std::string_view token) {
    return make("ical:dead:", token);
}

// Catalogue

constexpr std::string_view catalogue_seed = "fpc:catalog:seed";
constexpr std::string_view catalogue = "fpc:full_catalog";
/// Lives as long as a catalogue that misses pages.
constexpr std::string_view catalogue_incomplete = "fpc:full_catalog:incomplete";
constexpr std::string_view fiche_index = "fpc:fiche_index";

inline std::string code_recording_lock(std::string_view group_id) {
    return make("lock:record_codes:", group_id);
}
inline std::string group_codes(std::string_view group_id) {
    return make("fpc:codes:group:", group_id);
}
inline std::string group_ue_list(std::string_view group_id) {
    return make("fpc:ue_list:group:", group_id);
}

// Grades

inline std::string grades_report(std::string_view user_id) {
    return make("grades:report:", user_id);
}
/// The course-unit codes of the user's grade report.
inline std::string ue_codes(std::string_view user_id) {
    return make("uecodes:", user_id);
}
/// The codes of the units that had an average at the last reading.
inline std::string averaged_units(std::string_view user_id) {
    return make("grades:seen:", user_id);
}
/// Set once when a unit first has an average, for whatever announces it.
inline std::string announced_average(std::string_view user_id, std::string_view code) {
    return make("grades:announced:", user_id, code);
}
/// What a course unit's sheet says it is worth, shared by all students.
inline std::string unit_credits(std::string_view code) {
    return make("ects:", code);
}
/// Whether a browser's bookmarklet token was issued here.
inline std::string sync_token(std::string_view token) {
    return make("sync:", token);
}
inline std::string synced_report(std::string_view token) {
    return make("syncgrades:", token);
}
/// Whom the bookmarklet said it posted for.
inline std::string sync_sender(std::string_view token) {
    return make("syncmeta:", token);
}

// Directory

inline std::string directory(std::string_view directory_id) {
    return make("annuaire:", directory_id);
}
/// Present while the stored directory comes from a scan that missed pages: how many it read.
inline std::string directory_partial(std::string_view directory_id) {
    return make("annuaire_partial:", directory_id);
}
/// Present while the stored directory counts as recent.
inline std::string directory_fresh(std::string_view directory_id) {
    return make("annuaire_fresh:", directory_id);
}
/// What a first read of the directory has gathered so far, which the search shows meanwhile.
inline std::string directory_so_far(std::string_view directory_id) {
    return make("annuaire:", directory_id, "p1");
}
inline std::string directory_page_count(std::string_view directory_id) {
    return make("annuaire_pages:", directory_id);
}
/// What a refresh has gathered so far, which nobody shows.
inline std::string directory_refresh(std::string_view directory_id) {
    return make("annuaire_refresh:", directory_id);
}
inline std::string directory_lock(std::string_view directory_id) {
    return make("annuaire_lock:", directory_id);
}
/// Held while the user's portal session drives its directory grid, which has one conversation at a time.
inline std::string grid_lock(std::string_view user_id) {
    return make("annuaire_scan_session:", user_id);
}
/// A person's photo address, or an empty text when they have none.
inline std::string photo_url(std::string_view id_objet) {
    return make("photo_url:", id_objet);
}
inline std::string phone_directory(std::string_view directory_id) {
    return make("mobileannuaire:", directory_id);
}
inline std::string phone_directory_lock(std::string_view directory_id) {
    return make("mobileannuaire:lock:", directory_id);
}

// Profile

inline std::string profile(std::string_view user_id) {
    return make("profile:v5:", user_id);
}
inline std::string profile_lock(std::string_view user_id) {
    return make("profilelock:", user_id);
}

// Attendance

/// The files of the Moodle course that holds the attendance sheets.
inline std::string sheet_files(std::int64_t course_id) {
    return make("emarg:files:", std::to_string(course_id));
}
inline std::string sheet_files_lock(std::int64_t course_id) {
    return make("lock:emarg:files:", std::to_string(course_id));
}
/// What looking for the user's sheet found.
inline std::string sheet_lookup(std::string_view user_id) {
    return make("emarg:header:", user_id);
}
/// The student's own answers to which course unit a title is.
inline std::string title_pairings(std::string_view user_id) {
    return make("emarg:ue-pairing:", user_id);
}
inline std::string title_pairing_writes(std::string_view user_id) {
    return make("emarg:ue-pairing:writes:", user_id);
}
inline std::string title_pairing_lock(std::string_view user_id) {
    return make("emarg:ue-pairing:lock:", user_id);
}
/// The course units of the sheets of one campus and TAF.
inline std::string sheet_units(std::string_view campus, std::string_view taf) {
    return make("emarg:ue:", campus, taf);
}

// Signature

/// A user's kept captures, sealed when the instance has a key.
inline std::string signature_trace(std::string_view user_id) {
    return make("signature:trace:", user_id);
}
inline std::string signature_writes(std::string_view user_id) {
    return make("signature:writes:", user_id);
}
/// Taken around every change of a user's captures.
inline std::string signature_lock(std::string_view user_id) {
    return make("signature:lock:", user_id);
}

// Rooms

/// A hash from the number of each room that has been seen to its name.
constexpr std::string_view room_registry = "rooms:registry";
/// A hash from the number of each room that an administrator placed to its position.
constexpr std::string_view room_map = "rooms:map";

inline std::string room_day(std::string_view room_id, std::string_view day) {
    return make("roomsched:", room_id, day);
}
/// The periods in which a room is taken on a day. Never shared: they are computed again where they are needed.
inline std::string room_busy(std::string_view room_id, std::string_view day) {
    return make("roombusy2:", room_id, day);
}
inline std::string room_busy_computation(std::string_view room_id, std::string_view day) {
    return make("roombusycalc:", room_id, day);
}
/// How many times in a row the room's busy periods on that day could not be read.
inline std::string room_busy_failures(std::string_view room_id, std::string_view day) {
    return make("roombusyfail:", room_id, day);
}

// Statistics

/// A teacher's portal id by the teacher's name as compared, or an empty text when none was found.
inline std::string teacher_id(std::string_view teacher_key) {
    return make("teacherid:", teacher_key);
}

// Associations

/// Under "assos:" rather than "asso:", where they were once meant to be: keep them where the stored ones are.
inline std::string asso(std::string_view slug) {
    return make("assos:", slug);
}
/// The slugs of every association. No slug may be "all".
constexpr std::string_view asso_index = "assos:all";
inline std::string asso_events(std::string_view slug) {
    return make("asso:cache:", slug);
}

// Course sheets

inline std::string fiche(std::string_view id) {
    return make("fiche:", id);
}
/// The id of the sheet stored with this content.
inline std::string fiche_by_digest(std::string_view sha256) {
    return make("fiche:sha256:", sha256);
}
/// Held while one request stores or removes the file of this content.
inline std::string fiche_file_lock(std::string_view sha256) {
    return make("lock:fiche:", sha256);
}
inline std::string unit_fiches(std::string_view ue_code) {
    return make("fiches:ue:", ue_code);
}
inline std::string user_fiches(std::string_view user_id) {
    return make("fiches:user:", user_id);
}
inline std::string fiche_uploads(std::string_view user_id) {
    return make("rl:fiche:", user_id);
}
inline std::string fiche_flag(std::string_view id, std::string_view user_id) {
    return make("fiche:flag:", id, user_id);
}
inline std::string fiche_flags(std::string_view id) {
    return make("fiche:flags:", id);
}

// Pairing

/// "pending", then the id of the session that a phone made for the browser showing `token`.
inline std::string pairing(std::string_view token) {
    return make("pair:", token);
}
/// Taken by the one phone that may pair with `token`, and by the one poll that may hand its session over.
inline std::string pairing_phone(std::string_view token) {
    return make("pair:phone:", token);
}
inline std::string pairing_poll(std::string_view token) {
    return make("pair:poll:", token);
}

// Other programs

constexpr std::string_view signal_outbox = "signal:outbox";

}  // namespace kova::keys

// A student's day through the whole site, while the school fails one kind of request after another: each failure
// must get the answer meant for it, never a crash or a success that is not one, and the day must go on as before
// once the school is well again.
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "cache/keys.hpp"
#include "platform/json/value.hpp"
#include "platform/text.hpp"
#include "records/signature.hpp"
#include "server/router.hpp"
#include "support/pulse_gestures.hpp"
#include "support/stand_in_school.hpp"

namespace kova::server {
namespace {

constexpr std::string_view unreachable_text = "VELD est momentanément injoignable, réessaie dans un instant.";
constexpr std::string_view session_lost_text = "Session VELD expirée, reconnecte-toi.";

// Longer than any answer or failure that the server keeps, and short of the session's own lifetime.
constexpr auto lifetimes = std::chrono::hours(2);

struct Answer {
    http::Status status = http::Status::ok;
    http::Headers headers;
    std::string body;

    [[nodiscard]] json::Value json() const { return json::read<json::Value>(body).value_or(json::Value()); }
    [[nodiscard]] bool clears_session() const {
        return std::ranges::any_of(headers.get_all("set-cookie"), [](std::string_view cookie) {
            return cookie.starts_with("kova_session=;") && cookie.find("Max-Age=0") != std::string_view::npos;
        });
    }
};

std::string describe(const Answer& answer) {
    return fmt::format("{} {}", std::to_underlying(answer.status), answer.body.substr(0, 300));
}

/// One student in the desktop window: its cookie, the local token and the CSRF token go with every request, as the
/// pages send them.
class Student {
public:
    explicit Student(const AppState& app) : app_(app), site_(build_router(app, "static")) {}

    Answer get(std::string_view target) { return send("GET", target); }

    Answer send(std::string method, std::string_view target, std::string content_type = {}, std::string body = {}) {
        const auto [path, query] = text::split_once(target, "?").value_or(text::Halves{target, ""});
        http::Request request{.method = std::move(method), .path = std::string(path), .query = std::string(query)};
        request.peer = peer_;
        request.headers.add("x-kova-local", app_.local_token);
        if (!session_.empty()) request.headers.add("cookie", "kova_session=" + session_);
        if (!csrf_.empty()) request.headers.add("x-csrf-token", csrf_);
        if (!content_type.empty()) request.headers.add("content-type", std::move(content_type));
        request.body_source = [body = std::move(body)](std::size_t) { return http::Body(body); };

        Answer answer;
        try {
            http::Response response = site_(request);
            answer = {.status = response.status, .headers = response.headers, .body = std::move(response.body)};
            if (response.stream) response.stream([&](std::string_view piece) { answer.body += piece; });
        } catch (const std::exception& failure) {
            ADD_FAILURE() << request.method << " " << target << " threw " << failure.what();
            answer.status = http::Status::internal_server_error;
        }
        keep_cookie(answer);
        return answer;
    }

    /// The last line of the sign-in's progress, after the hand-off when it ends well.
    std::string sign_in(const std::string& login = "demo") {
        // Each attempt comes from an address of its own, so that a run of them is not taken for guessing.
        peer_ = fmt::format("10.0.{}.{}", attempts_ / 250, attempts_ % 250 + 1);
        ++attempts_;
        const Answer stream = send("POST", "/auth/login-stream", "application/x-www-form-urlencoded",
                                   "username=" + login + "&password=" + login);
        const auto last = stream.body.rfind("data: ");
        std::string line = last == std::string::npos ? describe(stream) : stream.body.substr(last + 6);
        line = std::string(text::trim(line));
        if (const auto token = text::strip_prefix(line, "done:")) {
            const Answer hand_off = get("/auth/handoff?t=" + std::string(*token));
            if (hand_off.status != http::Status::see_other) return "hand-off: " + describe(hand_off);
            csrf_ = page_csrf_token(get("/planning").body);
        }
        return line;
    }

    [[nodiscard]] bool signed_in() const { return !session_.empty(); }

private:
    /// What a page hands its own scripts, to prove that a write comes from it.
    static std::string page_csrf_token(std::string_view page) {
        constexpr std::string_view mark = R"(name="csrf-token" content=")";
        const auto start = page.find(mark);
        if (start == std::string_view::npos) return {};
        return std::string(text::before(page.substr(start + mark.size()), "\""));
    }

    void keep_cookie(const Answer& answer) {
        for (std::string_view cookie : answer.headers.get_all("set-cookie")) {
            const auto value = text::strip_prefix(cookie, "kova_session=");
            if (!value) continue;
            session_ = std::string(text::before(*value, ";"));
            if (session_.empty()) csrf_.clear();
        }
    }

    const AppState& app_;
    const http::Handler site_;
    std::string session_;
    std::string csrf_;
    std::string peer_ = "10.0.0.1";
    int attempts_ = 0;
};

const StandInSchool::SettingValues day_settings = {{"KOVA_SIGNATURE_KEY", std::string(64, 'c')},
                                                   {"KOVA_SIGNATURE_USERS", "*"}};

/// One student's day, on a server of its own so that nothing one case leaves behind helps or hinders the next.
struct Day : SchoolApp<> {
    Day() : SchoolApp(day_settings) {}

    Student student{app};
    const std::string monday = date_key(monday_of(clock.local_today()));
    /// One of the week's events.
    std::string event_id;
    std::string event_date;

    [[nodiscard]] std::string event_query() const { return fmt::format("id={}&date={}", event_id, event_date); }

    /// A room and a day on which it holds one of the student's classes.
    std::string room_query;
};

/// Empty when `answer` is what the step gives with a school that works.
using Check = std::string (*)(const Answer& answer);

struct Step {
    std::string_view name;
    Answer (*run)(Day& day);
    Check right;
    /// Runs while the school works, before the fault.
    void (*prepare)(Day& day) = nullptr;
    bool signed_in_first = true;
};

std::string unless(bool right, const Answer& answer) {
    return right ? std::string() : describe(answer);
}

std::string ok_with(const Answer& answer, std::string_view member) {
    const auto document = answer.json();
    const auto* elements = document[member].as_array();
    return unless(answer.status == http::Status::ok && elements && !elements->empty(), answer);
}

void open_the_week(Day& day) {
    const Answer week = day.student.get("/api/planning/events?date=" + day.monday);
    ASSERT_EQ(ok_with(week, "events"), "");
    const auto document = week.json();
    const auto& first = (*document["events"].as_array())[0];
    day.event_id = std::string(first["id"].as_string().value_or(""));
    day.event_date = std::string(first["date"].as_string().value_or(""));
}

void save_a_signature(Day& day) {
    const Answer saved = day.student.send("POST", "/api/signature", "application/json",
                                          json::write(json::to_value(signature::pulse_signature(6, 0.15))));
    ASSERT_EQ(saved.status, http::Status::ok) << describe(saved);
}

/// The profile as the page asks for it: the first request starts the read, which the second one shows.
Answer profile_after_reading(Day& day) {
    day.student.get("/api/profile");
    day.app.tasks.wait_until_idle();
    return day.student.get("/api/profile");
}

void read_the_profile(Day& day) {
    const Answer profile = profile_after_reading(day);
    ASSERT_EQ(profile.status, http::Status::ok) << describe(profile);
}

void read_the_profile_and_save_a_signature(Day& day) {
    read_the_profile(day);
    save_a_signature(day);
}

bool is_workbook(const Answer& answer) {
    return answer.status == http::Status::ok && answer.body.starts_with("PK");
}

const Step sign_in_step{
    .name = "sign-in",
    .run = [](Day& day) { return Answer{.body = day.student.sign_in()}; },
    .right = [](const Answer& answer) { return unless(answer.body.starts_with("done:"), answer); },
    .signed_in_first = false,
};
const Step planning{
    .name = "planning",
    .run = [](Day& day) { return day.student.get("/api/planning/events?date=" + day.monday); },
    .right = [](const Answer& answer) { return ok_with(answer, "events"); },
};
const Step detail{
    .name = "event detail",
    .run = [](Day& day) { return day.student.get("/api/event/detail?" + day.event_query()); },
    .right = [](const Answer& answer) { return unless(answer.json()["start"].as_string().has_value(), answer); },
    .prepare = open_the_week,
};
const Step roster{
    .name = "roster",
    .run = [](Day& day) { return day.student.get("/api/event/roster?" + day.event_query()); },
    .right = [](const Answer& answer) { return unless(answer.json()["ok"].as_bool() == true, answer); },
    .prepare = open_the_week,
};
const Step batch{
    .name = "events batch",
    .run =
        [](Day& day) {
            const json::Array items{json::Object{{"id", day.event_id}, {"date", day.event_date}}};
            return day.student.send("POST", "/api/events/batch", "application/json", json::write(items));
        },
    .right =
        [](const Answer& answer) {
            const auto document = answer.json();
            const auto* details = document.as_object();
            return unless(answer.status == http::Status::ok && details && !details->empty(), answer);
        },
    .prepare = open_the_week,
};
const Step grades{
    .name = "grades",
    .run = [](Day& day) { return day.student.get("/api/grades"); },
    .right = [](const Answer& answer) { return ok_with(answer, "ues"); },
};
const Step search{
    .name = "directory search",
    .run = [](Day& day) { return day.student.get("/api/annuaire/search?q=MARTIN"); },
    .right = [](const Answer& answer) { return ok_with(answer, "entries"); },
};
const Step profile{
    .name = "profile",
    .run = profile_after_reading,
    .right = [](const Answer& answer) { return unless(answer.status == http::Status::ok, answer); },
};
/// Free rooms as the map asks for them: the first request starts reading the rooms' days, the second one shows them.
Answer free_rooms_after_reading(Day& day) {
    const std::string address = "/api/rooms/free?time=1000&date=" + day.monday;
    day.student.get(address);
    day.app.tasks.wait_until_idle();
    return day.student.get(address);
}

std::string rooms_known(const Answer& answer, bool known) {
    const auto document = answer.json();
    const auto total = document["total"].as_uint64().value_or(0);
    const auto pending = document["pending"].as_uint64().value_or(total);
    return unless(answer.status == http::Status::ok && total > 0 && pending == (known ? 0 : total), answer);
}

const Step free_rooms{
    .name = "free rooms",
    .run = free_rooms_after_reading,
    .right = [](const Answer& answer) { return rooms_known(answer, true); },
    // The server learns of rooms from the events' details.
    .prepare = open_the_week,
};
/// The server learns of rooms from the events' details, which the week brings.
void find_a_taken_room(Day& day) {
    const Answer week = day.student.get("/api/planning/events?date=" + day.monday);
    ASSERT_EQ(ok_with(week, "events"), "");
    const auto rooms = day.app.cache.hgetall(keys::room_registry);
    const auto document = week.json();
    for (const auto& event : *document["events"].as_array()) {
        const auto location = event["location"].as_string().value_or("");
        const auto room = std::ranges::find(rooms, location, &std::pair<std::string, std::string>::second);
        if (location.empty() || room == rooms.end()) continue;
        day.room_query = fmt::format("id={}&date={}", room->first, event["date"].as_string().value_or(""));
        return;
    }
    FAIL() << "no class of the week is in a known room";
}

const Step room_timetable{
    .name = "room timetable",
    .run = [](Day& day) { return day.student.get("/api/rooms/schedule?" + day.room_query); },
    .right =
        [](const Answer& answer) {
            const auto document = answer.json();
            const auto* events = document.as_array();
            return unless(answer.status == http::Status::ok && events && !events->empty(), answer);
        },
    .prepare = find_a_taken_room,
};
const Step statistics{
    .name = "statistics",
    .run = [](Day& day) { return day.student.get("/api/stats"); },
    .right = [](const Answer& answer) { return unless(answer.status == http::Status::ok, answer); },
};
const Step weeks{
    .name = "attendance weeks",
    .run = [](Day& day) { return day.student.get("/api/emargement/weeks"); },
    .right = [](const Answer& answer) { return unless(answer.json()["weeks"].as_array() != nullptr, answer); },
};
const Step week_rows{
    .name = "a week's sheet",
    .run = [](Day& day) { return day.student.get("/api/emargement/" + day.monday); },
    .right = [](const Answer& answer) { return unless(is_workbook(answer), answer); },
    .prepare = read_the_profile,
};
const Step signed_sheet{
    .name = "a signed week as PDF",
    .run = [](Day& day) { return day.student.get("/api/emargement/" + day.monday + ".pdf?signer=1"); },
    .right =
        [](const Answer& answer) {
            return unless(answer.status == http::Status::ok && answer.body.starts_with("%PDF"), answer);
        },
    .prepare = read_the_profile_and_save_a_signature,
};
const Step feed_discovery{
    .name = "calendar feed discovery",
    .run = [](Day& day) { return day.student.send("POST", "/api/ical/discover"); },
    .right = [](const Answer& answer) { return unless(answer.json()["ok"].as_bool() == true, answer); },
};
const Step moodle_courses{
    .name = "Moodle courses",
    .run = [](Day& day) { return day.student.get("/api/moodle/courses"); },
    .right = [](const Answer& answer) { return ok_with(answer, "courses"); },
};

/// What the step must answer while the school fails. A null check stands for the step's own right answer.
struct Expected {
    http::Status status = http::Status::ok;
    std::string_view piece;
    bool signs_out = false;
    Check check = nullptr;
    /// The portal session is gone while the server still holds its own: only a new sign-in brings the step back.
    bool stranded = false;
};

const Expected right{};
const Expected unreachable{.status = http::Status::bad_gateway, .piece = unreachable_text};
const Expected what_it_held = right;
const Expected left_out{.check = [](const Answer& answer) {
    return unless(answer.status == http::Status::ok && answer.body == "{}", answer);
}};
// A room whose day could not be read stays pending until a later request reads it again.
const Expected rooms_pending{.check = [](const Answer& answer) { return rooms_known(answer, false); }};
const Expected building{.status = http::Status::accepted, .piece = R"({"status":"building"})"};
const Expected session_dropped{.status = http::Status::unauthorized};
const Expected stranded_building{
    .status = http::Status::accepted, .piece = R"({"status":"building"})", .stranded = true};
const Expected session_lost{.status = http::Status::unauthorized, .piece = session_lost_text, .signs_out = true};

const Expected sign_on_refused{.check = [](const Answer& answer) {
    return unless(answer.body == "error:Identifiants incorrects ou service indisponible.", answer);
}};
const Expected moodle_unreachable{.status = http::Status::bad_gateway, .piece = "Moodle injoignable"};
const Expected no_conversion{.status = http::Status::service_unavailable,
                             .piece =
                                 "La conversion en PDF n'est pas disponible pour le moment. Le classeur, lui, "
                                 "reste téléchargeable."};
const Expected not_discovered{.check = [](const Answer& answer) {
    return unless(answer.status == http::Status::ok && answer.json()["ok"].as_bool() == false, answer);
}};
const Expected no_moodle_user{.check = [](const Answer& answer) {
    const auto document = answer.json();
    const auto* courses = document["courses"].as_array();
    return unless(answer.status == http::Status::ok && courses && courses->empty() &&
                      document["error"].as_string() == "Failed to get Moodle user ID",
                  answer);
}};

enum class Service : std::uint8_t { cas, idp, portal, hub, moodle, calendar, conversion };

std::string_view name_of(Service service) {
    constexpr std::string_view names[] = {"CAS",    "the identity provider", "the portal",           "the hub",
                                          "Moodle", "the calendar export",   "the conversion engine"};
    return names[std::to_underlying(service)];
}

std::string host_of(const Day& day, Service service) {
    const School& school = day.app.school;
    switch (service) {
        case Service::cas: return school.cas_host;
        case Service::idp: return school.idp_host;
        case Service::portal: return school.portal_host;
        case Service::hub: return school.hub_host;
        case Service::moodle: return school.moodle_host;
        case Service::calendar: return "cal." + std::string(text::split_once(school.portal_host, ".")->after);
        case Service::conversion: {
            const std::string_view engine = day.app.config.sheet_engine_url;
            return std::string(text::before(text::strip_prefix(engine, "https://").value_or(engine), "/"));
        }
    }
    std::unreachable();
}

struct Case {
    const Step* step;
    Service service;
    std::string_view action;
    Expected expected;
};

std::string describe(const Case& row) {
    return fmt::format("{}, {} failing with {}", row.step->name, name_of(row.service), row.action);
}

StandInSchool::Fault fault_of(const Day& day, const Case& row) {
    StandInSchool::Fault fault{.host = host_of(day, row.service), .action = std::string(row.action)};
    if (row.action == "status") fault.status = 500;
    return fault;
}

void check(const Case& row, const Answer& answer, const Day& day) {
    const Expected& expected = row.expected;
    if (expected.check == nullptr && expected.piece.empty() && expected.status == http::Status::ok) {
        EXPECT_EQ(row.step->right(answer), "") << describe(row);
        return;
    }
    if (expected.check) {
        EXPECT_EQ(expected.check(answer), "") << describe(row);
        return;
    }
    EXPECT_TRUE(answer.status == expected.status && answer.body.find(expected.piece) != std::string::npos)
        << describe(row) << ": " << describe(answer);
    EXPECT_EQ(answer.clears_session(), expected.signs_out) << describe(row);
    EXPECT_EQ(day.student.signed_in(), !expected.signs_out) << describe(row);
}

void live_through(const Case& row) {
    Day day;
    if (row.step->signed_in_first) {
        ASSERT_THAT(day.student.sign_in(), testing::StartsWith("done:"));
    }
    if (row.step->prepare) {
        row.step->prepare(day);
        if (testing::Test::HasFatalFailure()) return;
    }
    // Nothing that the server keeps may stand between the step and the school.
    day.clock.advance(lifetimes);
    day.school.fault(fault_of(day, row));
    const Answer answer = row.step->run(day);
    check(row, answer, day);

    day.school.clear_faults();
    day.clock.advance(lifetimes);
    if (!day.student.signed_in() || answer.status == http::Status::unauthorized || row.expected.stranded) {
        ASSERT_THAT(day.student.sign_in(), testing::StartsWith("done:")) << describe(row);
    }
    EXPECT_EQ(row.step->right(row.step->run(day)), "") << describe(row) << ", once the school is well";
}

constexpr std::string_view wire_faults[] = {"status", "drop", "truncate", "cut"};

/// `cut` is what it answers for a page of which a quarter is missing, which only the page itself can show.
std::vector<Case> every_wire_fault(const Step& step, Service service, const Expected& expected,
                                   const Expected* cut = nullptr) {
    std::vector<Case> cases;
    for (const std::string_view action : wire_faults) {
        cases.push_back({&step, service, action, action == "cut" && cut != nullptr ? *cut : expected});
    }
    return cases;
}

std::vector<Case> portal_reader(const Step& step, const Expected& cut = unreachable) {
    auto cases = every_wire_fault(step, Service::portal, unreachable, &cut);
    cases.push_back({&step, Service::portal, "lapse-bridge", right});
    cases.push_back({&step, Service::portal, "lose-session", session_lost});
    return cases;
}

TEST(SchoolFaults, SigningInSurvivesEachService) {
    std::vector<Case> cases = {{&sign_in_step, Service::cas, "status", sign_on_refused},
                               {&sign_in_step, Service::cas, "drop", sign_on_refused},
                               {&sign_in_step, Service::cas, "truncate", sign_on_refused},
                               {&sign_in_step, Service::cas, "cut", sign_on_refused},
                               {&sign_in_step, Service::idp, "status", sign_on_refused},
                               {&sign_in_step, Service::idp, "cut", sign_on_refused},
                               {&sign_in_step, Service::portal, "status", sign_on_refused},
                               {&sign_in_step, Service::portal, "drop", sign_on_refused}};
    // What the other services give the session is left out of it when they fail.
    for (const Service service : {Service::hub, Service::moodle, Service::calendar}) {
        const auto failing = every_wire_fault(sign_in_step, service, right);
        cases.insert(cases.end(), failing.begin(), failing.end());
    }
    for (const auto& row : cases) live_through(row);
}

TEST(SchoolFaults, ThePortalsReadersAnswerEachFailure) {
    // Nothing tells a page cut short with its answer whole from a short page, but what the page held: a week keeps its
    // events (for a few minutes only), an event its first lines, a search its first rows.
    for (const Step* step : {&planning, &detail, &search}) {
        for (const auto& row : portal_reader(*step, what_it_held)) live_through(row);
    }
    for (const auto& row : portal_reader(grades)) live_through(row);
    // A batch gives what it could read, and fails only for a session that the bridge could not bring back.
    for (auto row : portal_reader(batch, what_it_held)) {
        if (row.expected.status == http::Status::bad_gateway) row.expected = left_out;
        live_through(row);
    }
    // What the other services add to these answers is left out when they fail.
    live_through({&planning, Service::moodle, "status", right});
    live_through({&planning, Service::calendar, "status", right});
    live_through({&grades, Service::hub, "status", right});
    live_through({&grades, Service::hub, "cut", right});
    auto profile_cases = every_wire_fault(profile, Service::portal, building);
    // The background read logs the loss and writes nothing; the next page that reads the portal signs the student out.
    profile_cases.push_back({&profile, Service::portal, "lose-session", stranded_building});
    for (const auto& row : profile_cases) live_through(row);
}

TEST(SchoolFaults, TheRoomTimetableAnswersEachFailure) {
    // A room would seem free where a week cut short leaves out its events, so such a week is no answer.
    for (const auto& row : portal_reader(room_timetable)) live_through(row);
}

TEST(SchoolFaults, TheAttendanceSheetAnswersEachFailure) {
    auto cases = every_wire_fault(week_rows, Service::moodle, moodle_unreachable);
    cases.insert(cases.end(), {{&week_rows, Service::portal, "status", unreachable},
                               {&week_rows, Service::portal, "lose-session", session_lost},
                               {&weeks, Service::moodle, "status", right},
                               {&weeks, Service::portal, "status", right},
                               {&signed_sheet, Service::conversion, "status", no_conversion},
                               {&signed_sheet, Service::conversion, "cut", no_conversion},
                               {&signed_sheet, Service::conversion, "drop", no_conversion}});
    for (const auto& row : cases) live_through(row);
}

TEST(SchoolFaults, TheOtherPagesKeepTheirAnswers) {
    // A calendar cut short still shows that the address leads to one, which is all that the step asks.
    auto cases = every_wire_fault(feed_discovery, Service::calendar, not_discovered, &right);
    const auto moodle = every_wire_fault(moodle_courses, Service::moodle, no_moodle_user);
    cases.insert(cases.end(), moodle.begin(), moodle.end());
    cases.insert(cases.end(), {{&feed_discovery, Service::hub, "status", not_discovered},
                               {&feed_discovery, Service::hub, "truncate", not_discovered},
                               {&roster, Service::portal, "status", right},
                               {&free_rooms, Service::portal, "status", rooms_pending},
                               {&free_rooms, Service::portal, "drop", rooms_pending},
                               // The rooms' reader drops the session that it finds lost; the next request shows it.
                               {&free_rooms, Service::portal, "lose-session", session_dropped},
                               {&statistics, Service::portal, "status", right},
                               {&statistics, Service::calendar, "status", right},
                               {&statistics, Service::moodle, "status", right},
                               {&statistics, Service::portal, "lose-session", right},
                               {&weeks, Service::portal, "lose-session", right}});
    for (const auto& row : cases) live_through(row);
}

}  // namespace
}  // namespace kova::server

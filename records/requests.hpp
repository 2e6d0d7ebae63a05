#pragma once

#include <optional>
#include <string>

#include "platform/json/record.hpp"
#include "platform/secret_text.hpp"

namespace kova {

// Query strings

struct SheetDownloadQuery {
    /// "1" asks for the signed sheet.
    std::optional<std::string> signer;
};
KOVA_RECORD(SheetDownloadQuery, signer);

/// The week is that of `date` if it is given, even empty, and else that of `start`.
struct WeekQuery {
    std::optional<std::string> start;
    std::optional<std::string> date;
};
KOVA_RECORD(WeekQuery, start, date);

struct FreeRoomsQuery {
    std::string date;
    /// "HHMM".
    std::string time;
};
KOVA_RECORD(FreeRoomsQuery, date, time);

struct RoomScheduleQuery {
    /// The portal's room number.
    std::string id;
    std::string date;
};
KOVA_RECORD(RoomScheduleQuery, id, date);

struct DirectorySearchQuery {
    /// Which of the portal's directories to search.
    std::optional<std::string> dir;
    std::optional<std::string> q;
};
KOVA_RECORD(DirectorySearchQuery, dir, q);

struct HandoffQuery {
    /// The one-time token that ends the login stream.
    std::string t;
};
KOVA_RECORD(HandoffQuery, t);

struct PairTokenQuery {
    std::string token;
};
KOVA_RECORD(PairTokenQuery, token);

// Forms

struct LoginForm {
    std::string username;
    SecretText password;
};
KOVA_RECORD(LoginForm, username, password);

struct MobilePairForm {
    /// Read from the QR code.
    std::string token;
    std::string username;
    std::string moodle_token;
};
KOVA_RECORD(MobilePairForm, token, username | may_be_missing, moodle_token | may_be_missing);

// JSON bodies

struct FeedBody {
    std::string url;
};
KOVA_RECORD(FeedBody, url);

struct AssoUpsertBody {
    std::string slug;
    std::string name;
    std::string color;
    std::string ical_url;
    /// Absent means true.
    std::optional<bool> active;
};
KOVA_RECORD(AssoUpsertBody, slug, name, color, ical_url, active);

/// Places a room on the map, or takes it off when both coordinates are absent.
struct RoomMapBody {
    std::string id;
    std::optional<double> lat;
    std::optional<double> lon;
};
KOVA_RECORD(RoomMapBody, id, lat, lon);

}  // namespace kova

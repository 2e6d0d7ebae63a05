#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.hpp"

namespace kova {

/// Where a value of the profile was read. The first three are documents of the student's own record, the last two
/// only hints.
enum class DocKind : std::uint8_t { parcours_tab, dossier_scolarite, emargement_header, moodle_groups, campus_votes };
KOVA_ENUM(DocKind, parcours_tab | renamed("ParcoursTab"), dossier_scolarite | renamed("DossierScolarite"),
          emargement_header | renamed("EmargementHeader"), moodle_groups | renamed("MoodleGroups"),
          campus_votes | renamed("CampusVotes"));

/// One value read for a field of the profile.
struct FieldReading {
    /// Never blank.
    std::string value;
    DocKind source = DocKind::parcours_tab;
    /// RFC 3339, in UTC.
    std::string read_at;

    bool operator==(const FieldReading&) const = default;
};
KOVA_RECORD(FieldReading, value, source, read_at);

/// A field of the profile whose value may come from several places.
struct ProfileField {
    std::optional<FieldReading> reading;
    /// In the order first consulted, including those that gave nothing.
    std::vector<DocKind> sources_tried;
    /// The first later reading from a document that disagreed.
    std::optional<FieldReading> conflict;

    bool operator==(const ProfileField&) const = default;
};
KOVA_RECORD(ProfileField, reading, sources_tried, conflict);

/// One year of enrolment.
struct Inscription {
    std::string formation;
    std::uint16_t year = 0;
    std::string level;
    /// Day/month/year, as the portal writes them.
    std::string start;
    std::string end;

    bool operator==(const Inscription&) const = default;
};
KOVA_RECORD(Inscription, formation, year, level, start, end);

/// What is known of a student from their own record on the portal.
struct StudentProfile {
    /// The student's personal calendar export.
    std::optional<std::string> ics_address;
    std::string first_name;
    std::string last_name;
    ProfileField formation;
    ProfileField year;
    ProfileField campus;
    ProfileField entry_date;
    ProfileField exit_date;
    /// The second modern language.
    ProfileField lv2;
    /// The TAF chosen for the second and for the third year.
    ProfileField taf_a2;
    ProfileField taf_a3;
    ProfileField cursus;
    std::vector<Inscription> inscriptions;
    /// RFC 3339, in UTC.
    std::string built_at;

    bool operator==(const StudentProfile&) const = default;
};
KOVA_RECORD(StudentProfile, ics_address | left_out_when_empty, first_name | may_be_missing, last_name | may_be_missing,
            formation, year, campus, entry_date, exit_date, lv2, taf_a2, taf_a3, cursus, inscriptions, built_at);

}  // namespace kova

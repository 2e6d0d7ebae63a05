#pragma once

#include <string>

#include "platform/json/record.hpp"

namespace kova {

/// One person of the school's directory.
struct AnnuaireEntry {
    /// The portal's identifier of the person, which the photo route takes.
    std::string id_objet;
    std::string name;
    std::string email;
    std::string group;
    /// The photo's address on the portal.
    std::string photo_url;

    bool operator==(const AnnuaireEntry&) const = default;
};
KOVA_RECORD(AnnuaireEntry, id_objet, name, email, group, photo_url);

/// One person of an event's roster.
struct PersonRef {
    std::string name;
    /// Empty unless exactly one person of the directory has that name.
    std::string id_objet;

    bool operator==(const PersonRef&) const = default;
};
KOVA_SORTED_RECORD(PersonRef, name, id_objet);

}  // namespace kova

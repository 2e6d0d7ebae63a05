#pragma once

#include <string>
#include <vector>

#include "platform/json/record.hpp"

namespace kova {

/// One course unit of the portal's catalogue.
struct UeListEntry {
    /// The short code.
    std::string code;
    std::string full_code;
    std::string title;
    /// What the unit's course-sheet page is fetched by.
    std::string element_id;

    bool operator==(const UeListEntry&) const = default;
};
KOVA_RECORD(UeListEntry, code, full_code, title, element_id);

/// The words of a unit's course sheet, which event titles are matched against.
struct FicheMatchDoc {
    std::string code;
    std::string title;
    std::vector<std::string> tokens;

    bool operator==(const FicheMatchDoc&) const = default;
};
KOVA_RECORD(FicheMatchDoc, code, title, tokens);

}  // namespace kova

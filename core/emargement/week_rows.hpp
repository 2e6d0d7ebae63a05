#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "records/events.hpp"
#include "records/pairing.hpp"
#include "records/sheets.hpp"

namespace kova::emargement {

/// One row for each week that the events cover, with its count of events and its hours: the current week and those
/// to come first, in order, then the past ones from the most recent back. `current_key` is this week's Monday.
[[nodiscard]] std::vector<WeekCoverage> week_rows(std::span<const AgendaEvent> year, std::span<const SheetUe> sheet,
                                                  std::span<const TitlePairing> pairings, std::string_view current_key);

/// The events of the week of `monday_key`, that of the school's first days, with what the school gives where the
/// timetable names no course unit ("Rentrée") and no teacher ("Scolarité"). Other weeks are copied unchanged.
[[nodiscard]] std::vector<AgendaEvent> event_ue_codes(std::span<const AgendaEvent> events, std::string_view monday_key);

}  // namespace kova::emargement

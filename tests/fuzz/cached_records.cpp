// Values that the shared cache service hands back, read as the records that they were stored as: the first byte
// chooses the record, the rest is its text. Whatever is read must be written back the same.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/json.hpp"
#include "records/associations.hpp"
#include "records/catalogue.hpp"
#include "records/directory.hpp"
#include "records/events.hpp"
#include "records/fiches.hpp"
#include "records/grades.hpp"
#include "records/hub.hpp"
#include "records/moodle.hpp"
#include "records/pairing.hpp"
#include "records/profile.hpp"
#include "records/rooms.hpp"
#include "records/session.hpp"
#include "records/sheets.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace kova::fuzz {
namespace {

// Text that does not read as a `T` is an ordinary outcome and ends the check. Otherwise the value
// is written, read again and compared with the first value, not with the input text, since JSON
// can spell the same record with other spacing or field order.
template <class T>
void read_back(std::string_view text) {
    const auto value = json::read<T>(text);
    if (!value) return;
    const std::string written = json::write(*value);
    const auto again = json::read<T>(written);
    if (!again) throw std::logic_error("what was written cannot be read: " + written);
    // A type without `==` is only checked for being readable again, as the comparison would not
    // compile for it.
    if constexpr (std::equality_comparable<T>) {
        if (!(*again == *value)) throw std::logic_error("what was written reads otherwise: " + written);
    }
}

using Reader = void (*)(std::string_view);

// The position in this array is what an input's first byte selects. Reordering entries, or adding
// one, changes which record a saved input reaches.
constexpr Reader readers[] = {
    read_back<std::vector<UeListEntry>>,
    read_back<std::vector<AnnuaireEntry>>,
    read_back<std::vector<AgendaEvent>>,
    read_back<EventDetail>,
    read_back<GradesReport>,
    read_back<StudentProfile>,
    read_back<SheetLookup>,
    read_back<FeedEvents>,
    read_back<std::vector<MoodleCourse>>,
    read_back<std::vector<CourseFile>>,
    read_back<BusyList>,
    read_back<std::vector<HubUe>>,
    read_back<std::vector<EventSnapshot>>,
    read_back<std::vector<AssoEvent>>,
    read_back<UserSession>,
    read_back<FicheMeta>,
    read_back<std::vector<FicheMatchDoc>>,
    read_back<Asso>,
    read_back<std::vector<TitlePairing>>,
    read_back<std::vector<SheetUe>>,
};

}  // namespace
}  // namespace kova::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova::fuzz;
    // Without a first byte there is nothing to choose a reader by.
    if (size == 0) return 0;
    // The remainder keeps the index in range: with 20 readers, byte 23 gives index 3, the
    // `EventDetail` reader. An input of one byte hands its reader an empty text.
    readers[data[0] % std::size(readers)](as_text(data + 1, size - 1));
    return 0;
}

/*
 * Holds a fixed table of credits by course-unit code and looks codes up in it. `builtin_ects`
 * searches the one table that `builtin_ects_map` builds and shares.
 */
#include "core/grades/credit_table.hpp"

namespace kova::grades {

const CreditMap& builtin_ects_map() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference.
    static const CreditMap table{
        {"APSA110", 1}, {"DDRS110", 1}, {"LCI110", 1}, {"APSA120", 1}, {"DDRS120", 1}, {"LCI120", 1},   {"APSA210", 1},
        {"LCI210", 1},  {"APSA220", 1}, {"LCI220", 1}, {"MGP110", 2},  {"MGP210", 2},  {"INNOV220", 2}, {"ENT110", 3},
        {"SIT140", 3},  {"ESH110", 4},  {"SIT130", 4}, {"SIT150", 4},  {"ELP210", 4},  {"ESH210", 4},   {"SIT220", 4},
        {"ENT130", 5},  {"ELP110", 6},  {"INF110", 6}, {"MTS110", 6},  {"RES110", 6},  {"ENT120", 6},   {"MTS210", 6},
        {"SIT210", 6},  {"INF210", 6},  {"RES210", 6}, {"ENT210", 8}};
    return table;
}

std::optional<double> builtin_ects(std::string_view code) {
    const CreditMap& table = builtin_ects_map();
    // Codes must match exactly: "ENT210" gives 8, "ent210" gives nothing.
    const auto row = table.find(code);
    if (row == table.end()) return std::nullopt;
    return row->second;
}

}  // namespace kova::grades

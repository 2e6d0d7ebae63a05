#pragma once

#include <stdexcept>
#include <string>

#include <unicode/utypes.h>

// For the sources of platform/ that call ICU, and for nobody else.
namespace kova {

/// ICU fails only when it is misused, out of memory or without its data, none of which a caller can mend.
inline void throw_on_failure(UErrorCode status) {
    if (U_FAILURE(status) != 0) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
}

}  // namespace kova

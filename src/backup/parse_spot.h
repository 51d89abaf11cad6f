#pragma once

// The SpotL parser behind the spot lists. It knows nothing of members or line
// numbers.

#include "backup/records.h"

#include <string>

namespace ruvex {

// One SpotL line taken apart; the target's value (field 5) is left empty for
// the caller to resolve. `instruction` is the classifier's payload. Never throws.
rekord_spotu parse_spot(const record_header& header, const std::string& instruction);

} // namespace ruvex

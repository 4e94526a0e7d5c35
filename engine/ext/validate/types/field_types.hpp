// Which settings suit which kind of field, the limits of each kind, how
// sensitive a field says it is, and fields that look like a link or a list of
// accounts kept as plain values.
#pragma once

#include <string>

#include "ext/validate/validation_context.hpp"

namespace tavoro::ext {

// One field at `pointer` ("/records/{i}/fields/{j}", or a subfield's under
// its parent's), its subfields included.
void check_field_types(ValidationContext& context, const std::string& pointer, const Field& field,
                       bool inside_lines);

}  // namespace tavoro::ext

// How a block names itself and its parts, and the rules for what it says to
// people: shared by the key and copy checks and by the checks that need to
// know a snake name or a SemVer version when they see one.
#pragma once

#include <string_view>

#include "ext/validate/validation_context.hpp"

namespace tavoro::ext {

// 1 to 40 bytes of lower-case ASCII letters, digits and underscores, starting
// with a letter and not ending with an underscore.
bool is_snake_name(std::string_view text);
// Exactly the SemVer 2.0.0 grammar: major.minor.patch with optional
// pre-release and build parts.
bool is_semver(std::string_view text);

// The checking stage of keys, names and copy; the copy rules over every
// string of the manifest are its last step.
void check_manifest_keys(ValidationContext& context);
void check_manifest_copy(ValidationContext& context);

}  // namespace tavoro::ext

// Whether a block can be activated as it is bound: every required slot holds
// a value, and the person activating it holds every grant its scoped ops need
// (a block does nothing its activator could not do).
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "ext/finding.hpp"
#include "ext/manifest.hpp"
#include "ext/operation_catalogue.hpp"

namespace tavoro::ext {

// Slot id to the value bound to it.
using SlotBindings = std::map<std::string, core::Json, std::less<>>;

// Appends findings; the caller refuses the binding on the first error.
void check_binding(std::vector<Finding>& findings, const Manifest& manifest,
                   const Capabilities& catalogue, const SlotBindings& bindings,
                   std::span<const std::string> activator_permissions);

}  // namespace tavoro::ext

// The add sheet of a block: what it adds to the menus, may do, keeps about
// people, needs, lets each role do, asks to be set up and set, its automatic
// tasks in plain English, and a diagram of its states, tasks and the
// documents those tasks make. Read from the manifest and the catalogue alone.
#pragma once

#include "core/json.hpp"
#include "ext/manifest.hpp"
#include "ext/operation_catalogue.hpp"

namespace tavoro::ext {

// {title, summary, adds, canDo, stores, needs, who, setUp, settings,
// workflows, diagram}.
core::Json add_sheet(const Manifest& manifest, const Capabilities& catalogue);

}  // namespace tavoro::ext

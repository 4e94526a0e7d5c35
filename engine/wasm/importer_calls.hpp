// The statement readers module: the file readers of engine/importers by the names
// the import screen calls them.
#pragma once

#include <span>

#include "wasm/module_request.hpp"

namespace tavoro::wasm {

// Every function of the statement readers module, by the name the page calls it.
std::span<const ModuleFunction> importer_functions();

}  // namespace tavoro::wasm

// The book helpers module: business ids and the names of a business's books on a
// device, device-local meta keys, the hybrid logical clock whose state the
// page holds and hands in with every step, and the dates of repeating schedules
// (the engine's own arithmetic, so the page never counts them another way).
#pragma once

#include <span>

#include "wasm/module_request.hpp"

namespace tavoro::wasm {

// Every function of the book helpers module, by the name the page calls it.
std::span<const ModuleFunction> helper_functions();

}  // namespace tavoro::wasm

// The compiled modules' secure random source: std::random_device, which libc++
// answers through getentropy, that is WASI random_get, which the page answers
// from crypto.getRandomValues (natively, for the tests, the system's source).
// A failing source stops the module (the page sees "The engine stopped
// unexpectedly"), so nothing made from missing randomness is ever answered.
#pragma once

#include "core/seal/backup.hpp"

namespace tavoro::wasm {

core::seal::RandomFill secure_random_fill();

}  // namespace tavoro::wasm

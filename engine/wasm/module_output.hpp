// The byte answer of a compiled module's last call, which the page copies out
// (tavoro_output_ptr, tavoro_output_size) and then lets go
// (tavoro_output_release, which wipes it: an unwrapped key or a whole book may
// be among it). Shared by every module that answers bytes; built only for wasm32.
#pragma once

#include "core/seal/seal_bytes.hpp"

namespace tavoro::wasm {

// The buffer the exports above read; a call that answers bytes fills it.
core::seal::Bytes& module_output();

}  // namespace tavoro::wasm

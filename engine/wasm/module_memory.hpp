// The memory handshake of a compiled module with its page: the page asks for a
// buffer (tavoro_alloc), writes a request's name and arguments into it, calls the
// module's request entry, reads the reply (tavoro_reply_ptr and the length the
// entry returned) and frees its buffers (tavoro_free). Built only for wasm32.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "wasm/module_request.hpp"

namespace tavoro::wasm {

// Keeps a reply until the next one; answers its length.
std::uint32_t keep_reply(std::string reply);

// Runs the request and keeps its reply until the next one; answers its length.
std::uint32_t answer_request(std::span<const ModuleFunction> functions, const char* name,
                             std::uint32_t name_length, const char* args,
                             std::uint32_t args_length);

}  // namespace tavoro::wasm

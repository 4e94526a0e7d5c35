// One request to a compiled module of the interface: a function name and its
// arguments as JSON text in, one JSON text out, {"value": result} on success and
// {"error": {"message", "code"}} on failure. Nothing a caller sends can crash it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/compact_json.hpp"
#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::wasm {

inline constexpr std::size_t kMaxArgumentsTextBytes = 33'554'432;  // 32 MiB
inline constexpr std::size_t kMaxArgumentsDepth = 64;
inline constexpr std::string_view kUnknownFunction = "Unknown engine function";

using ModuleHandler = core::Result<core::Json> (*)(const core::Json& args);
// A function whose value is written straight as its text, without its tree: a
// reply of a whole file's rows or lines, which as a tree cost more to build,
// write and free than to read.
using ModuleTextHandler = core::Result<core::WrittenJson> (*)(const core::Json& args);

struct ModuleFunction {
  std::string_view name;
  ModuleHandler run = nullptr;
  // Set instead of `run`.
  ModuleTextHandler write = nullptr;
};

// The arguments must be a JSON list (strict form allowed, see strict_form.hpp)
// within the size and depth limits above; each function reads its own.
core::Result<core::Json> read_module_arguments(std::string_view args_text);
// The reply text of a request's outcome.
std::string module_reply(core::Result<core::Json> result);
// The reply text of a value already written: the same bytes as module_reply of its tree.
std::string module_text_reply(core::Result<core::WrittenJson> result);
// The reply text of an answer of `size` bytes left in the module's output
// buffer: {"bytes": size}.
std::string module_bytes_reply(std::size_t size);

std::string run_module_request(std::span<const ModuleFunction> functions, std::string_view name,
                               std::string_view args_text);

}  // namespace tavoro::wasm

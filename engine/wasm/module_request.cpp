// Parsing, dispatching and answering one module request.
#include "wasm/module_request.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "wasm/strict_form.hpp"

namespace tavoro::wasm {
namespace {

// Stops at the first level past the limit, so the walk itself stays shallow.
bool deeper_than(const core::Json& value, std::size_t limit) {
  if (!value.is_structured()) return false;
  if (limit == 0) return true;
  return std::ranges::any_of(value,
                             [&](const core::Json& item) { return deeper_than(item, limit - 1); });
}

}  // namespace

core::Result<core::Json> read_module_arguments(std::string_view args_text) {
  if (args_text.size() > kMaxArgumentsTextBytes) {
    return std::unexpected(core::invalid_input(core::kInputTooLarge));
  }
  core::Json args = TAVORO_TRY(core::parse_json_refusing_duplicates(args_text));
  if (!args.is_array()) return std::unexpected(core::fields_error());
  // The list of arguments is one level above the arguments themselves.
  if (deeper_than(args, kMaxArgumentsDepth + 1)) {
    return std::unexpected(core::invalid_input(core::kInputTooLarge));
  }
  decode_strict_form(args);
  return args;
}

namespace {

core::Result<core::Json> run(std::span<const ModuleFunction> functions, std::string_view name,
                             std::string_view args_text) {
  const auto found = std::ranges::find(functions, name, &ModuleFunction::name);
  if (found == functions.end()) return std::unexpected(core::invalid_input(kUnknownFunction));
  const core::Json args = TAVORO_TRY(read_module_arguments(args_text));
  return found->run(args);
}

}  // namespace

std::string module_reply(core::Result<core::Json> result) {
  core::Json reply;
  if (result) {
    // Moved, not copied: a reply of a whole file's rows is large.
    reply["value"] = std::move(*result);
  } else {
    reply["error"] = {{"message", result.error().message}, {"code", result.error().code}};
  }
  // Texts that are not UTF-8 come out with U+FFFD rather than stopping the dump.
  return reply.dump(-1, ' ', false, core::Json::error_handler_t::replace);
}

std::string module_bytes_reply(std::size_t size) {
  return core::Json{{"bytes", size}}.dump();
}

std::string run_module_request(std::span<const ModuleFunction> functions, std::string_view name,
                               std::string_view args_text) {
  return module_reply(run(functions, name, args_text));
}

}  // namespace tavoro::wasm

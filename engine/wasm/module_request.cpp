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

std::string error_reply(const core::EngineError& error) {
  return core::compact_json(
      core::Json{{"error", {{"message", error.message}, {"code", error.code}}}});
}

}  // namespace

// Texts that are not UTF-8 come out with U+FFFD rather than failing the reply.
std::string module_reply(core::Result<core::Json> result) {
  if (!result) return error_reply(result.error());
  std::string reply = R"({"value":)";
  core::append_compact_json(reply, *result);
  reply += '}';
  return reply;
}

std::string module_text_reply(core::Result<core::WrittenJson> result) {
  if (!result) return error_reply(result.error());
  std::string reply;
  reply.reserve(result->text.size() + 10);
  reply += R"({"value":)";
  reply += result->text;
  reply += '}';
  return reply;
}

std::string module_bytes_reply(std::size_t size) {
  return core::Json{{"bytes", size}}.dump();
}

std::string run_module_request(std::span<const ModuleFunction> functions, std::string_view name,
                               std::string_view args_text) {
  const auto found = std::ranges::find(functions, name, &ModuleFunction::name);
  if (found == functions.end()) {
    return error_reply(core::invalid_input(kUnknownFunction));
  }
  core::Result<core::Json> args = read_module_arguments(args_text);
  if (!args) return error_reply(args.error());
  if (found->write != nullptr) return module_text_reply(found->write(*args));
  return module_reply(found->run(*args));
}

}  // namespace tavoro::wasm

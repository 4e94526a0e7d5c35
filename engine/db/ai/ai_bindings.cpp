// The assistant's methods that read and write only its own tables.
#include <nlohmann/json.hpp>

#include "db/ai/ai.hpp"
#include "db/ai/assistant_switch.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> thread_taint_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return ai_thread_taint_method(books, args);
}

}  // namespace

std::span<const BindingTable> ai_bindings() {
  static constexpr MethodBinding kBindings[] = {{"aiThreadTaint", thread_taint_body}};
  static const BindingTable kTables[] = {kBindings, ai_settings_bindings(), ai_switch_bindings()};
  return kTables;
}

}  // namespace tavoro::db

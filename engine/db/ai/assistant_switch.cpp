/*
 * Binds two methods to bodies that read and save one meta value as the text true or false. The
 * save parses its argument before it checks the grant, so a malformed argument is refused as such
 * whoever sends it, and the value is written only after both pass.
 */
#include "db/ai/assistant_switch.hpp"

#include <nlohmann/json.hpp>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> enabled_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json>) {
  const bool enabled = TAVORO_TRY(ai_enabled(books));
  return core::Json(enabled);
}

core::Result<core::Json> enabled_save_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const bool enabled = TAVORO_TRY(parse_command_input_bool(argument_at(args, 0)));
  // Null when the session has no actor, which is how the device owner calls.
  const core::Actor* member = books.session_actor ? &*books.session_actor : nullptr;
  TAVORO_TRY(core::require_settings_edit(member));
  TAVORO_TRY(set_meta_value(books, "ai.enabled", enabled ? "true" : "false"));
  return core::Json();
}

}  // namespace

BindingTable ai_switch_bindings() {
  static constexpr MethodBinding kBindings[] = {{"aiEnabled", enabled_body},
                                                {"aiEnabledSave", enabled_save_body}};
  return kBindings;
}

}  // namespace tavoro::db

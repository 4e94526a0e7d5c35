// The assistant's settings: the owner policy and each person's mode and
// preferences.
#include <nlohmann/json.hpp>

#include "db/ai/ai.hpp"

namespace tavoro::db {
namespace {

// The unnamed parameters are there to fit the signature shared by the bodies in this table;
// arguments passed to a read are ignored and not refused.
core::Result<core::Json> policy_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json>) {
  return ai_policy_method(books);
}

// The arguments are handed on whole, so neither their number nor their shape is checked at this
// level.
core::Result<core::Json> policy_save_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ai_policy_save_method(books, args);
}

core::Result<core::Json> prefs_body(BooksContext& books, std::string_view,
                                    std::span<const core::Json>) {
  return ai_prefs_method(books);
}

core::Result<core::Json> prefs_save_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  return ai_prefs_save_method(books, args);
}

core::Result<core::Json> mode_body(BooksContext& books, std::string_view,
                                   std::span<const core::Json>) {
  return ai_mode_method(books);
}

core::Result<core::Json> mode_save_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  return ai_mode_save_method(books, args);
}

}  // namespace

BindingTable ai_settings_bindings() {
  // The bodies share one signature, so a name paired with the wrong body would still compile. The
  // array is static so that it outlives the call, which matters to a table that merely views it.
  static constexpr MethodBinding kBindings[] = {
      {"aiPolicy", policy_body}, {"aiPolicySave", policy_save_body},
      {"aiPrefs", prefs_body},   {"aiPrefsSave", prefs_save_body},
      {"aiMode", mode_body},     {"aiModeSave", mode_save_body},
  };
  return kBindings;
}

}  // namespace tavoro::db

#include "db/base/text_functions.hpp"

#include <sqlite3.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/hidden_text.hpp"
#include "core/json.hpp"

namespace tavoro::db {
namespace {

std::string_view function_text_of(sqlite3_value* value) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (bytes == nullptr) return {};
  return {bytes, static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

void holds_name_function(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_int(context, 0);
    return;
  }
  sqlite3_result_int(
      context, core::folded_words_hold_name(function_text_of(argv[0]), function_text_of(argv[1])));
}

// The pairs as they were given; a member that is not a pair of texts names
// nothing and is passed over.
core::HiddenNames hidden_names_of(std::string_view text) {
  core::HiddenNames names;
  const core::Json pairs = core::parse_json(text);
  if (!pairs.is_array()) return names;
  for (const core::Json& pair : pairs) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      continue;
    }
    names.add(pair[0].get_ref<const std::string&>(), pair[1].get<std::string>());
  }
  return names;
}

void function_result_text(sqlite3_context* context, const std::string& text) {
  sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void shown_text_function(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  if (const auto* held = static_cast<const core::HiddenNames*>(sqlite3_get_auxdata(context, 1))) {
    function_result_text(context, core::shown_text(function_text_of(argv[0]), *held));
    return;
  }
  auto names = std::make_unique<core::HiddenNames>(hidden_names_of(function_text_of(argv[1])));
  function_result_text(context, core::shown_text(function_text_of(argv[0]), *names));
  // Kept for the statement's next rows; SQLite may drop it at once, so it is
  // not read after this.
  sqlite3_set_auxdata(context, 1, names.release(),
                      [](void* held) { delete static_cast<core::HiddenNames*>(held); });
}

}  // namespace

Status register_text_functions(sqlite3* db) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  int rc = sqlite3_create_function_v2(db, "tavoro_holds_name", 2, kFlags, nullptr,
                                      holds_name_function, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(db, "tavoro_shown_text", 2, kFlags, nullptr,
                                    shown_text_function, nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) return std::unexpected(core::sqlite_error(rc));
  return {};
}

}  // namespace tavoro::db

#include "db/base/text_functions.hpp"

#include <sqlite3.h>

#include <algorithm>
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

// tavoro_holds_name(words, name) of a contact; with a surname and other names
// after them, of a person. The words are split once for the statement's rows.
void holds_name_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_int(context, 0);
    return;
  }
  const auto* held = static_cast<const core::FoldedText*>(sqlite3_get_auxdata(context, 0));
  std::unique_ptr<core::FoldedText> made;
  if (held == nullptr) {
    made = std::make_unique<core::FoldedText>(function_text_of(argv[0]));
    held = made.get();
  }
  bool holds = false;
  if (argc == 4) {
    const core::PersonName person{function_text_of(argv[1]), function_text_of(argv[2]),
                                  function_text_of(argv[3])};
    holds = core::folded_text_holds_person(*held, person);
  } else {
    holds = core::folded_text_holds_name(*held, function_text_of(argv[1]));
  }
  sqlite3_result_int(context, holds);
  // Kept for the statement's next rows; SQLite may drop it at once, so it is
  // not read after this.
  if (made) {
    sqlite3_set_auxdata(context, 0, made.release(),
                        [](void* text) { delete static_cast<core::FoldedText*>(text); });
  }
}

// The pairs as they were given: [name, alias] of a contact, [name, alias,
// surname, other names] of a person. A member of another shape names nothing
// and is passed over.
core::HiddenNames hidden_names_of(std::string_view text) {
  core::HiddenNames names;
  const core::Json pairs = core::parse_json(text);
  if (!pairs.is_array()) return names;
  for (const core::Json& pair : pairs) {
    if (!pair.is_array() || (pair.size() != 2 && pair.size() != 4) ||
        !std::ranges::all_of(pair, [](const core::Json& item) { return item.is_string(); })) {
      continue;
    }
    const auto& name = pair[0].get_ref<const std::string&>();
    if (pair.size() == 4) {
      names.add_person(
          {name, pair[2].get_ref<const std::string&>(), pair[3].get_ref<const std::string&>()},
          pair[1].get<std::string>());
    } else {
      names.add_contact(name, pair[1].get<std::string>());
    }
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
  int rc = SQLITE_OK;
  for (const int arguments : {2, 4}) {
    if (rc == SQLITE_OK) {
      rc = sqlite3_create_function_v2(db, "tavoro_holds_name", arguments, kFlags, nullptr,
                                      holds_name_function, nullptr, nullptr, nullptr);
    }
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(db, "tavoro_shown_text", 2, kFlags, nullptr,
                                    shown_text_function, nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) return std::unexpected(core::sqlite_error(rc));
  return {};
}

}  // namespace tavoro::db

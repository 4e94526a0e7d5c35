// Each person's own assistant settings: the mode they selected, the kinds of
// change they let apply without a tap, whether the assistant may see names,
// and whether they have seen its notice; kept per person in ai_prefs. The mode
// the engine acts on (the effective mode) is the selected one only while the
// owner policy lets the person's role choose it, else "ask".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "changes/record_shape.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/owner_policy.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct AiPrefs {
  std::vector<std::string> auto_apply;  // op-table kinds; empty narrows nothing
  std::optional<AiMode> mode;           // none only while read: counts as "auto"
  bool notice_seen = false;
  bool share_names = false;

  AiMode selected_mode() const { return mode.value_or(AiMode::Auto); }
  bool operator==(const AiPrefs&) const = default;
};

struct AiModeState {
  AiMode selected = AiMode::Auto;
  AiMode effective = AiMode::Auto;
  std::vector<AiMode> allowed_modes;
  AiRolePolicy policy;

  bool operator==(const AiModeState&) const = default;
};

const changes::RecordShape& record_shape(changes::RecordTag<AiPrefs>);
const changes::RecordShape& record_shape(changes::RecordTag<AiModeState>);

core::Json ai_prefs_value(const AiPrefs& prefs);
core::Json ai_mode_state_value(const AiModeState& state);

// The acting person's preferences, or the defaults without a row; a stored
// value that does not read is STORAGE_ERROR. The mode is always set.
core::Result<AiPrefs> load_ai_prefs(BooksContext& books);

// The person's mode state from their preferences and the book's policy.
core::Result<AiModeState> ai_mode_state_of(BooksContext& books, const AiPrefs& prefs);
core::Result<AiModeState> ai_mode_state(BooksContext& books);

// Whether an op-table kind may be chosen for auto-apply: some operation of
// that kind is a draft or a posting, or takes its class from what it does.
bool is_auto_apply_kind(std::string_view kind);

// The checks and the write both saves share; the saved preferences.
core::Result<AiPrefs> save_ai_mode(BooksContext& books, AiPrefs prefs);

// The bodies of aiPrefs, aiPrefsSave, aiMode and aiModeSave.
core::Result<core::Json> ai_prefs_method(BooksContext& books);
core::Result<core::Json> ai_prefs_save_method(BooksContext& books,
                                              std::span<const core::Json> args);
core::Result<core::Json> ai_mode_method(BooksContext& books);
core::Result<core::Json> ai_mode_save_method(BooksContext& books, std::span<const core::Json> args);

}  // namespace tavoro::db

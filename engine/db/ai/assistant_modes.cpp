/*
 * Keeps each person's assistant preferences as one JSON text per row of ai_prefs and works out the
 * mode in force from them and the owner policy. Reads go through load_ai_prefs, and
 * ai_mode_state_of then sets the selected mode against the role's policy entry. The full save and
 * the mode-only save meet in check_and_save_prefs, which must run inside a write transaction
 * because it compares the new mode with the stored one before replacing the row. The method bodies
 * at the end turn JSON arguments into these types and the results back into JSON.
 */
#include "db/ai/assistant_modes.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "changes/field_kinds.hpp"
#include "changes/json_text.hpp"
#include "core/actor.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/ai/plan/change_op_catalogue.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace prefs_fields {

using changes::field;
using ModeWordKind = changes::WordKind<AiMode, kAiModeWords>;

// An argument may also come as an array, its values then in this order, as in
// [[],{"autonomous":null},false,false]. Only mode may be left out; a missing noticeSeen or
// shareNames makes the whole record unreadable.
constexpr std::array kPrefs{
    field<&AiPrefs::auto_apply, changes::ListKind<changes::TextKind>>("autoApply"),
    field<&AiPrefs::mode, ModeWordKind>("mode"),
    field<&AiPrefs::notice_seen, changes::BoolKind>("noticeSeen"),
    field<&AiPrefs::share_names, changes::BoolKind>("shareNames"),
};

constexpr std::array kModeState{
    field<&AiModeState::selected, ModeWordKind>("selected"),
    field<&AiModeState::effective, ModeWordKind>("effective"),
    field<&AiModeState::allowed_modes, changes::ListKind<ModeWordKind>>("allowedModes"),
    field<&AiModeState::policy, changes::RecordKind<AiRolePolicy>>("policy"),
};

}  // namespace prefs_fields

// The tag type picks the overload for a record. The shape is static, so the returned reference
// stays valid after the call.
const changes::RecordShape& record_shape(changes::RecordTag<AiPrefs>) {
  static constexpr changes::RecordShape kShape{"struct AiPrefs", prefs_fields::kPrefs};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiModeState>) {
  static constexpr changes::RecordShape kShape{"struct AiModeState", prefs_fields::kModeState};
  return kShape;
}

namespace {

// The limit counts entries as given, repeats included: 50 pass and 51 are refused.
constexpr std::size_t kMaxAutoApplyKinds = 50;
constexpr std::size_t kAutoApplyKindLimit = 64;

// Without a session actor the id comes from a null actor, and that id is a row key like the
// others, so use without a sign-in has its own preferences.
std::string prefs_user(const BooksContext& books) {
  return core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
}

// A left-out mode is the default, so that what is written always names one.
core::Result<AiPrefs> read_prefs_value(const core::Json& value) {
  auto read = changes::read_record<AiPrefs>(value);
  // Arguments and stored text both come through here; load_ai_prefs turns this into a storage
  // error, since a damaged row is not the person's input.
  if (!read) return std::unexpected(core::fields_error());
  if (!read->mode) read->mode = AiMode::Auto;
  return std::move(*read);
}

// Replaces the person's row whole and merges nothing, so the caller must pass complete
// preferences.
core::Status save_ai_prefs(BooksContext& books, const std::string& user, const AiPrefs& prefs) {
  std::string text;
  changes::write_record_text(text, prefs);
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO ai_prefs(user_id,prefs) VALUES(?,?) "
                         "ON CONFLICT(user_id) DO UPDATE SET prefs=excluded.prefs",
                         {user, std::move(text)}));
  return {};
}

// An empty list allows no mode, which leaves "ask" as the effective one.
bool mode_list_allows(std::span<const AiMode> modes, AiMode mode) {
  return std::ranges::find(modes, mode) != modes.end();
}

core::Result<AiMode> read_mode_argument(const core::Json& argument) {
  if (!core::check_command_input(argument)) return std::unexpected(core::fields_error());
  const auto mode = prefs_fields::ModeWordKind::read(argument);
  if (!mode) return std::unexpected(core::fields_error());
  return *mode;
}

// The stored row is loaded first, so a damaged one stops the save instead of being overwritten.
// The person check comes before the comparison of modes, so it also refuses a save that changes
// nothing.
core::Result<AiPrefs> check_and_save_prefs(BooksContext& books, AiPrefs prefs) {
  const AiPrefs stored = TAVORO_TRY(load_ai_prefs(books));
  TAVORO_TRY(require_person_for_ai_settings(books));
  const AiMode wanted = prefs.selected_mode();
  // Keeping the stored mode and going to "ask" need no permission. With only "ask" allowed and
  // "auto" stored, saving "auto" passes and "autonomous" is refused; once "ask" is stored, "auto"
  // is refused too.
  if (wanted != stored.selected_mode() && wanted != AiMode::Ask) {
    const AiModeState state = TAVORO_TRY(ai_mode_state_of(books, stored));
    if (!mode_list_allows(state.allowed_modes, wanted)) {
      return std::unexpected(core::no_permission(
          "Your role cannot select this assistant mode. Ask an owner to change the AI policy."));
    }
  }
  if (prefs.auto_apply.size() > kMaxAutoApplyKinds) {
    return std::unexpected(core::too_large("Choose fewer auto-apply kinds."));
  }
  for (const std::string& kind : prefs.auto_apply) {
    // Length is checked before the table is searched, so an entry such as " " gets the length
    // message and not the one about kinds.
    TAVORO_TRY(require_text_within(kind, kAutoApplyKindLimit));
    if (!is_auto_apply_kind(kind)) {
      return std::unexpected(
          core::invalid_input("Only draft and posting kinds can be enabled for auto-apply."));
    }
  }
  // Reached only when every check has passed: one bad kind refuses the whole save.
  TAVORO_TRY(save_ai_prefs(books, prefs_user(books), prefs));
  return prefs;
}

// The stored preferences with only the mode replaced, saved; the mode state
// after the save.
core::Result<AiModeState> save_mode_keeping_the_rest(BooksContext& books, AiMode mode) {
  AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  prefs.mode = mode;
  // The kept auto-apply kinds go through the same checks again as if newly given.
  TAVORO_TRY(check_and_save_prefs(books, std::move(prefs)));
  // Still inside the caller's transaction, so this reads the row just written.
  return ai_mode_state(books);
}

}  // namespace

core::Json ai_prefs_value(const AiPrefs& prefs) {
  return changes::record_tree(prefs);
}

core::Json ai_mode_state_value(const AiModeState& state) {
  return changes::record_tree(state);
}

core::Result<AiPrefs> load_ai_prefs(BooksContext& books) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT prefs FROM ai_prefs WHERE user_id=?", {prefs_user(books)}));
  if (!row) return AiPrefs{.auto_apply = {}, .mode = AiMode::Auto};
  const auto cell = row->find("prefs");
  // A missing column and a cell of another type, such as a number, both give null here and end as
  // a storage error.
  const auto* text = cell == row->end() ? nullptr : std::get_if<std::string>(&cell->second);
  if (text == nullptr) return std::unexpected(core::storage_error());
  const auto document = changes::read_document(*text);
  if (!document) return std::unexpected(core::storage_error());
  auto prefs = read_prefs_value(*document);
  if (!prefs) return std::unexpected(core::storage_error());
  return std::move(*prefs);
}

// The selected mode is reported unchanged even when the role may not use it: "auto" under a list
// of only "ask" gives selected "auto", effective "ask". The stored choice therefore takes effect
// again if the policy later allows it.
core::Result<AiModeState> ai_mode_state_of(BooksContext& books, const AiPrefs& prefs) {
  const AiOwnerPolicy policy = TAVORO_TRY(load_ai_policy(books));
  const AiRolePolicy& entry = ai_role_entry(policy, ai_role_name(books));
  const AiMode selected = prefs.selected_mode();
  // The state holds its own copies of the list and the entry, so it outlives the local policy.
  return AiModeState{selected,
                     mode_list_allows(entry.allowed_modes, selected) ? selected : AiMode::Ask,
                     entry.allowed_modes, entry};
}

core::Result<AiModeState> ai_mode_state(BooksContext& books) {
  const AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  return ai_mode_state_of(books, prefs);
}

bool is_auto_apply_kind(std::string_view kind) {
  // A kind may stand in several rows, and one fitting row is enough. The match is on the whole
  // kind, so "invoice" passes and "invoice.create" does not.
  return std::ranges::any_of(change_op_table(), [&](const ChangeOpEntry& row) {
    return row.kind == kind &&
           (row.action_class == AiActionClass::Draft || row.action_class == AiActionClass::Post ||
            row.action_class == kClassByEffect);
  });
}

core::Result<AiPrefs> save_ai_mode(BooksContext& books, AiPrefs prefs) {
  // selected_mode() would count a missing mode as "auto" anyway, but the stored text would then
  // name none.
  if (!prefs.mode) prefs.mode = AiMode::Auto;
  // The stored preferences a change of mode is measured against are read in
  // the write that replaces them.
  return write_transaction_returning<AiPrefs>(
      books, [&](BooksContext& inner) { return check_and_save_prefs(inner, std::move(prefs)); });
}

core::Result<core::Json> ai_prefs_method(BooksContext& books) {
  const AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  return ai_prefs_value(prefs);
}

core::Result<core::Json> ai_prefs_save_method(BooksContext& books,
                                              std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  if (!core::check_command_input(argument)) return std::unexpected(core::fields_error());
  // This save replaces everything, so leaving out the mode asks for "auto" even when "ask" is
  // stored, and that counts as a change of mode.
  AiPrefs prefs = TAVORO_TRY(read_prefs_value(argument));
  const AiPrefs saved = TAVORO_TRY(save_ai_mode(books, std::move(prefs)));
  return ai_prefs_value(saved);
}

core::Result<core::Json> ai_mode_method(BooksContext& books) {
  const AiModeState state = TAVORO_TRY(ai_mode_state(books));
  return ai_mode_state_value(state);
}

core::Result<core::Json> ai_mode_save_method(BooksContext& books,
                                             std::span<const core::Json> args) {
  const AiMode mode = TAVORO_TRY(read_mode_argument(argument_at(args, 0)));
  // Refuses before a write transaction is opened; check_and_save_prefs asks again inside it. The
  // argument is read first, so an unknown mode word is reported ahead of this refusal.
  TAVORO_TRY(require_person_for_ai_settings(books));
  const AiModeState state = TAVORO_TRY(write_transaction_returning<AiModeState>(
      books, [&](BooksContext& inner) { return save_mode_keeping_the_rest(inner, mode); }));
  return ai_mode_state_value(state);
}

}  // namespace tavoro::db

// Signing a reconciliation off: prepare, review and lock, each freezing what
// is signed and recording it in the event chain.
#include <nlohmann/json.hpp>

#include "core/actor.hpp"
#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "core/unicode_text.hpp"
#include "db/bank/reconciliation/reconciliation.hpp"
#include "db/bank/reconciliation/signed_snapshot.hpp"
#include "db/bank/settings/recon_settings.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {

// What the caller sends as the first argument. The name counts only when no member is signed in,
// as the session's own name is used before it.
struct SignReconciliationInput {
  std::string reconciliation_id;
  // Draft is a word the reader accepts, but step_allowed has no step that leads to it, so asking
  // for it is refused later.
  ReconStatus status = ReconStatus::Draft;
  std::string name;
  std::optional<std::string> note;
};

namespace {

// A word's place in kReconStatusWords becomes the enum value, so the list must keep the order of
// ReconStatus. The match is exact, and a value that is not a string gets the same refusal as an
// unknown word.
core::Result<ReconStatus> as_recon_status(const core::Json& value) {
  if (value.is_string()) {
    const auto& word = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < kReconStatusWords.size(); ++i) {
      if (word == kReconStatusWords[i]) return static_cast<ReconStatus>(i);
    }
  }
  return std::unexpected(core::invalid_input(core::kCheckFields));
}

}  // namespace

// Stands in the same namespace as SignReconciliationInput, outside the unnamed one, so that
// argument-dependent lookup through the tag's type can find it.
constexpr auto record_fields(core::RecordTag<SignReconciliationInput>) {
  using R = SignReconciliationInput;
  return core::fields(core::member<&R::reconciliation_id, core::as_identifier>("reconciliationId"),
                      core::member<&R::status, as_recon_status>("status"),
                      core::member<&R::name, core::as_text>("name"),
                      core::member<&R::note, core::as_text>("note"));
}

namespace {

// Both limits are compared with size(), so they count bytes and not characters: a name in two-byte
// letters has room for 128.
constexpr std::size_t kMostSignerNameBytes = 256;
constexpr std::size_t kMostSignNoteBytes = 4'000;

core::Status refuse_sign(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// One step forward at a time, with no repeats and no way back. The single shortcut, draft straight
// to locked, is open only when neither sign-off nor a separate reviewer is asked for; draft to
// reviewed is never allowed.
bool step_allowed(ReconStatus from, ReconStatus to, const ReconSettings& settings) {
  if (from == ReconStatus::Draft && to == ReconStatus::Prepared) return true;
  if (from == ReconStatus::Prepared && to == ReconStatus::Reviewed) return true;
  if (from == ReconStatus::Reviewed && to == ReconStatus::Locked) return true;
  return from == ReconStatus::Draft && to == ReconStatus::Locked && !settings.sign_off &&
         !settings.require_separate_reviewer;
}

// Words joined by single spaces, in lower case, so that a name typed with other
// spacing or case is the same person.
std::string signer_key(std::string_view name) {
  // For example, a leading space, "Head", a tab and "CASHIER" become "head cashier". The key is
  // only for comparing; the name is stored as typed, apart from the white space around it.
  std::string joined;
  std::size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() &&
           (name[i] == ' ' || name[i] == '\t' || name[i] == '\n' || name[i] == '\r')) {
      ++i;
    }
    std::size_t end = i;
    while (end < name.size() && name[end] != ' ' && name[end] != '\t' && name[end] != '\n' &&
           name[end] != '\r') {
      ++end;
    }
    // White space at the end of the name leaves no word to add. Without this test it would leave a
    // trailing space, and the same name would give two keys.
    if (end > i) {
      if (!joined.empty()) joined += ' ';
      joined += name.substr(i, end - i);
    }
    i = end;
  }
  return core::to_unicode_lower(joined);
}

// A note of nothing but white space becomes no note, so it cannot stand in for the explanation
// that several steps below demand.
std::optional<std::string> trimmed_or_none(std::string_view text) {
  const std::string_view kept = trim_white_space(text);
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

core::Json optional_sign_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// The default stands for Locked: step_allowed has already refused Draft by the time this is
// called.
constexpr std::string_view step_action(ReconStatus target) {
  switch (target) {
    case ReconStatus::Prepared:
      return "prepare";
    case ReconStatus::Reviewed:
      return "review";
    default:
      return "lock";
  }
}

core::Result<core::Json> sign_reconciliation_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const SignReconciliationInput input =
      TAVORO_TRY(core::read_checked_record<SignReconciliationInput>(argument_at(args, 0)));
  // A signed-in member's name wins over the typed one, so nobody can sign under another name
  // during a session.
  std::string name = books.session_actor ? books.session_actor->name : input.name;
  // Filled in by the body just before its one successful return, so it holds a value once the
  // transaction has succeeded.
  std::optional<Reconciliation> signed_record;
  // All reads, checks and writes use the transaction's own context, so the state that was checked
  // is the state that is signed. A refusal at any point leaves nothing written.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    Reconciliation view = TAVORO_TRY(get_reconciliation(inner, input.reconciliation_id));
    const ReconSettings settings = TAVORO_TRY(read_recon_settings(inner));
    // Emptiness is judged on the trimmed name, length on the name as given. A blank name is
    // refused only when the settings ask for sign-off.
    if ((settings.sign_off && trim_white_space(name).empty()) ||
        name.size() > kMostSignerNameBytes) {
      TAVORO_TRY(refuse_sign("Enter the signer's name"));
    }
    // A book that asks for no name still says who signed: with no member signed in,
    // the one acting is the device's owner.
    if (trim_white_space(name).empty()) name = core::device_owner_actor().name;
    // Measured before trimming, so white space around the note counts towards the limit.
    if (input.note) TAVORO_TRY(core::check_text_length(input.note->size(), kMostSignNoteBytes));
    if (!step_allowed(view.status, input.status, settings)) {
      TAVORO_TRY(
          refuse_sign("Prepare, review, then lock. Use Reopen to change a locked bank match"));
    }
    const std::optional<std::string> note =
        input.note ? trimmed_or_none(*input.note) : std::nullopt;
    const std::string device = TAVORO_TRY(recon_device_id(inner));
    core::Json overrides = core::Json::object();
    if (settings.require_separate_reviewer && input.status == ReconStatus::Reviewed) {
      const bool same_name = view.prepared_by && signer_key(*view.prepared_by) == signer_key(name);
      // A record without a preparer's name cannot match by name, and one without a device cannot
      // match by device, since an empty optional never equals a string.
      const bool same_device = view.prepared_device == device;
      // Either match is enough. Another name on the preparer's device still needs a note, and the
      // event then records which of the two applied.
      if (same_name || same_device) {
        if (!note) {
          TAVORO_TRY(
              refuse_sign("A separate reviewer is requested. Add a note to record an override"));
        }
        overrides["separateReviewerOverride"] = {
            {"reason", *note}, {"sameName", same_name}, {"sameDevice", same_device}};
      }
    }
    if (view.changed_since_sign_off) {
      if (!note) {
        TAVORO_TRY(refuse_sign(
            "Changed since sign-off. Return it to the preparer, or add a note to sign anyway"));
      }
      const Reconciliation live = TAVORO_TRY(live_reconciliation(inner, view.id));
      // Must come before the live figures are copied in, because view.difference still holds the
      // signed one here. If 0 was signed and the account now stands at 250, the event shows both.
      overrides["changedSinceSignOff"] = {{"signedDifference", view.difference},
                                          {"liveDifference", live.difference}};
      // From here on the step signs the figures as they are now. The earlier signers and their
      // times stay as they were in the view.
      view.items = live.items;
      view.book_balance = live.book_balance;
      view.cleared_total = live.cleared_total;
      view.difference = live.difference;
      view.brought_forward = live.brought_forward;
      view.brought_forward_items = live.brought_forward_items;
    }
    // A view that changed since sign-off already has a note by this point, so this stops only an
    // unchanged one that is locked with a difference.
    if (input.status == ReconStatus::Locked && view.difference != 0 && !note) {
      TAVORO_TRY(refuse_sign("Explain the difference before closing"));
    }
    const std::vector<std::string> drafts =
        TAVORO_TRY(earlier_draft_dates(inner, view.money_account_id, view.as_at));
    if (!drafts.empty()) {
      if (!note) {
        TAVORO_TRY(refuse_sign(
            "An earlier reconciliation for this account is still open. Add a note to sign anyway"));
      }
      // The dates are kept in the event, so it shows which drafts were open when this one was
      // signed.
      overrides["earlierOpen"] = drafts;
    }

    // sign_reconciliation
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    const std::optional<std::string> signer = trimmed_or_none(name);
    // Each step fills only its own group and leaves the others alone. A draft locked directly
    // therefore gains no preparer or reviewer on the way.
    switch (input.status) {
      case ReconStatus::Prepared:
        view.prepared_by = signer;
        view.prepared_device = device;
        view.prepared_at = now;
        view.prepared_note = note;
        break;
      case ReconStatus::Reviewed:
        view.reviewed_by = signer;
        view.reviewed_device = device;
        view.reviewed_at = now;
        view.reviewed_note = note;
        break;
      default:
        view.locked_by = signer;
        view.locked_device = device;
        view.locked_at = now;
        view.locked_note = note;
        break;
    }
    view.status = input.status;
    // The signer and the new status must be in the view before this, as the view is what gets
    // frozen.
    const FrozenSnapshot frozen = TAVORO_TRY(freeze_snapshot(inner, view));
    // The preparer's and reviewer's columns are written at every step. For a step that is not
    // theirs, the values read at the start go back unchanged. The status is written by its index,
    // the reverse of as_recon_status.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "UPDATE reconciliations SET status=?,prepared_by=?,prepared_device=?,prepared_at=?,"
        "reviewed_by=?,reviewed_device=?,reviewed_at=?,notes=?,snapshot_json=?,book_balance=?,"
        "cleared_total=?,difference=? WHERE id=?",
        {std::string(kReconStatusWords[static_cast<std::size_t>(view.status)]),
         sql_optional_text(view.prepared_by), sql_optional_text(view.prepared_device),
         sql_optional_text(view.prepared_at), sql_optional_text(view.reviewed_by),
         sql_optional_text(view.reviewed_device), sql_optional_text(view.reviewed_at), view.notes,
         frozen.text, view.book_balance, view.cleared_total, view.difference, view.id}));
    // Parsed back from the very text that was stored, so the event and the row carry the same
    // snapshot. Text that cannot be read back counts as a storage failure and undoes the step.
    auto snapshot = core::parse_json_refusing_duplicates(frozen.text);
    if (!snapshot) return std::unexpected(core::storage_error());
    // The event carries the whole snapshot with the overrides (every earlier open
    // draft among them); the append refuses it past 1 MiB as it does any event's,
    // and the step rolls back with it.
    TAVORO_TRY(append_recon_event(
        inner, step_action(input.status),
        {{"snapshot", std::move(*snapshot)}, {"name", name}, {"overrides", overrides}}));
    // Locking with a difference records a second event after the lock, tied to the snapshot by its
    // hash. The note is always present here, since a lock with a difference and no note was
    // refused above.
    if (input.status == ReconStatus::Locked && view.difference != 0) {
      TAVORO_TRY(append_recon_event(inner, "close-with-difference",
                                    {{"reconciliationId", view.id},
                                     {"difference", view.difference},
                                     {"notes", optional_sign_json(note)},
                                     {"snapshotHash", frozen.hash}}));
    }
    // Read back after the update and the events, still inside the transaction, so the reply shows
    // the record as stored rather than the working copy.
    signed_record = TAVORO_TRY(get_reconciliation(inner, view.id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return reconciliation_json(*signed_record);
}

}  // namespace

BindingTable sign_off_bindings() {
  // Static, so the array is still there after the function has returned the table made from it.
  static constexpr MethodBinding kBindings[] = {
      {"signReconciliation", sign_reconciliation_command},
  };
  return kBindings;
}

}  // namespace tavoro::db

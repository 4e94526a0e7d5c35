/*
 * Takes a journal from being held to being posted, corrected or discarded.
 * hold_journal_for_approval tries the draft as a real posting, undoes that, and stores the draft
 * as JSON. An approval then reaches on_journal_decision through the registered hook, which reads
 * the JSON back, posts it and records which entry came of it. That recorded posting is the state
 * the other paths turn on: once it exists, the hook does nothing more, reads show the entry's own
 * draft, and corrections and discards are refused. Both changes look the journal up inside their
 * write and withdraw the approval submission before touching the row.
 */
#include "db/books/journal/journal_approval.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/dims.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/books/journal/journal_post.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditApprovalJournalDiscarded{"approval.journal_discarded", kAuditOpen};

// Counted in bytes, not letters: in UTF-8 a reason made of two-byte letters reaches the limit
// after 1,024 of them.
constexpr std::size_t kMaxReasonBytes = 2'048;

// Serves both as the kept form and as the reply's draft. The keys must stay those read_entry_draft
// knows, since it drops any other member, and a key renamed here alone would be lost on reading
// back. Absent optional values are written as null, whereas serialize_entry leaves them out.
core::Json draft_json(const EntryDraft& draft) {
  core::Json lines = core::Json::array();
  for (const core::JournalLine& line : draft.lines) {
    core::Json out = core::Json::object();
    out["accountId"] = line.account_id;
    out["amount"] = line.amount;
    out["dims"] = core::serialize_dims(line.dims);
    out["contactId"] = line.contact_id ? core::Json(*line.contact_id) : core::Json(nullptr);
    out["memo"] = line.memo ? core::Json(*line.memo) : core::Json(nullptr);
    lines.push_back(std::move(out));
  }
  core::Json out = core::Json::object();
  out["date"] = draft.date;
  out["memo"] = draft.memo;
  out["lines"] = std::move(lines);
  out["source"] = std::string(core::entry_source_word(draft.source));
  out["sourceRef"] = draft.source_ref ? core::Json(*draft.source_ref) : core::Json(nullptr);
  out["reversesId"] = draft.reverses_id ? core::Json(*draft.reverses_id) : core::Json(nullptr);
  return out;
}

// The text was written by this program, so a draft that does not read is reported as a storage
// error and not as bad input from the caller.
core::Result<EntryDraft> stored_draft(std::string_view text) {
  const core::Json json = core::parse_json(text);
  auto draft = read_entry_draft(json);
  if (!draft) return std::unexpected(core::storage_error());
  return std::move(*draft);
}

// Every rule of posting the draft, with nothing kept: a draft that could not be
// posted cannot be held.
core::Status check_journal_draft(BooksContext& books, const EntryDraft& draft) {
  // A marker error: returning it makes write_transaction undo the trial entry, and comparing
  // against it afterwards tells a planned undo from a real refusal.
  const core::EngineError undo = core::internal_error("trial write");
  const core::Status undone = write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(post_entry(inner, draft));
    return std::unexpected(undo);
  });
  // If post_entry refuses, its own error comes back and differs from the marker, so it is passed
  // on. If post_entry succeeds, the marker comes back and the result is success. A write that
  // reports success would mean the trial was kept, so that case is an error too.
  if (!undone && undone.error() == undo) return {};
  return std::unexpected(undone ? undo : undone.error());
}

// Only an approval acts; any other status leaves the held journal as it is. The draft goes through
// post_entry's rules anew, because the trial made when it was held left nothing behind, and an
// error here means no posting is recorded.
core::Status on_journal_decision(BooksContext& books, std::string_view id, ApprovalStatus status) {
  if (status != ApprovalStatus::Approved) return {};
  const std::optional<HeldJournal> journal = TAVORO_TRY(load_held_journal(books, id));
  if (!journal) return std::unexpected(core::storage_error());
  // Looked up before posting so that a repeated approval succeeds without making a second entry.
  const std::optional<std::string> posted_before = TAVORO_TRY(find_journal_posting(books, id));
  if (posted_before) return {};
  EntryDraft draft = TAVORO_TRY(stored_draft(journal->draft_json));
  const JournalEntry posted = TAVORO_TRY(post_entry(books, std::move(draft)));
  return record_journal_posting(books, id, posted.meta.id);
}

// Tells an unknown id (invalid input) from another person's journal (forbidden). Discarded
// journals are returned as well, so a caller to whom that matters must test `discarded` itself.
core::Result<HeldJournal> requested_journal(BooksContext& books, std::string_view id) {
  std::optional<HeldJournal> journal = TAVORO_TRY(load_held_journal(books, id));
  if (!journal) return std::unexpected(core::invalid_input("Journal draft not found"));
  if (journal->requester_id != current_actor(books).id) {
    return std::unexpected(core::approval_forbidden());
  }
  return std::move(*journal);
}

core::Result<core::Json> load_approval_journal(BooksContext& books, std::string_view id) {
  const ApprovalState state = TAVORO_TRY(read_approval_state(books, "journal", id));
  const std::optional<HeldJournal> journal = TAVORO_TRY(load_held_journal(books, id));
  if (!journal) return std::unexpected(core::storage_error());
  const std::optional<std::string> posting = TAVORO_TRY(find_journal_posting(books, id));
  core::Json draft;
  // After posting, the draft shown comes from the ledger entry, and the kept JSON is no longer
  // read. entryId is null until then.
  if (posting) {
    const JournalEntry entry = TAVORO_TRY(get_entry(books, *posting));
    draft = draft_json(entry.draft);
  } else {
    const EntryDraft stored = TAVORO_TRY(stored_draft(journal->draft_json));
    draft = draft_json(stored);
  }
  core::Json out = core::Json::object();
  out["id"] = id;
  out["draft"] = std::move(draft);
  out["approval"] = serialize_approval_state(state);
  out["entryId"] = posting ? core::Json(*posting) : core::Json(nullptr);
  return out;
}

core::Result<core::Json> approval_journal_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  return load_approval_journal(books, id);
}

core::Result<core::Json> list_approval_journals_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const std::optional<std::vector<std::string>> named =
      TAVORO_TRY(read_named_ids(argument_at(args, 0)));
  // The asker's own held journals; given ids, those of them alone.
  std::string sql = "SELECT id FROM approval_journals";
  std::vector<SqlValue> params;
  if (named) {
    // The id placeholders come first in the SQL, so their parameters must be added before
    // requester_id's. The " AND " below relies on this call having written the WHERE.
    TAVORO_TRY(where_id_in(sql, params, "id", *named));
    sql += " AND ";
  } else {
    sql += " WHERE ";
  }
  sql += "requester_id=? AND discarded_at IS NULL ORDER BY rowid DESC";
  params.emplace_back(current_actor(books).id);
  // The ids are gathered first and each journal loaded once the query is done, so
  // load_approval_journal's own queries do not run in the middle of this one.
  std::vector<std::string> ids;
  TAVORO_TRY(
      query_each_row(books.connection, sql, params, [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row_str(row, "id"));
        ids.emplace_back(id);
        return RowFlow::Continue;
      }));
  core::Json out = core::Json::array();
  for (const std::string& id : ids) {
    core::Json journal = TAVORO_TRY(load_approval_journal(books, id));
    out.push_back(std::move(journal));
  }
  return out;
}

core::Result<core::Json> discard_approval_journal_body(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::optional<std::string> reason =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 1)));
  if (reason) TAVORO_TRY(core::check_text_length(reason->size(), kMaxReasonBytes));
  // Withdrawal, discard mark and audit record share one write, so a failure in any of them undoes
  // the others.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // Who asked and whether it was posted are read inside the write.
    TAVORO_TRY(requested_journal(inner, id));
    const std::optional<std::string> posting = TAVORO_TRY(find_journal_posting(inner, id));
    if (posting) {
      return std::unexpected(core::invalid_input("Reverse the recorded journal instead"));
    }
    TAVORO_TRY(withdraw_approval_submission(inner, "journal", id, true));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // The discarded_at condition keeps the time of the first discard from being overwritten.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "UPDATE approval_journals SET discarded_at=? WHERE id=? AND discarded_at IS NULL",
        {now, id}));
    core::Json detail = core::Json::object();
    detail["id"] = id;
    detail["reason"] = reason ? core::Json(*reason) : core::Json(nullptr);
    return write_audit_log(inner, kAuditApprovalJournalDiscarded, detail);
  }));
  return nullptr;
}

// The draft is read before the write opens, so one that does not read is refused without a write.
// The reply is the approval state as it stands after the correction.
core::Result<core::Json> update_approval_journal_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const EntryDraft draft = TAVORO_TRY(read_checked_entry_draft_arg(argument_at(args, 1)));
  std::optional<ApprovalState> state;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // Who asked and where the journal stands are read inside the write.
    const HeldJournal journal = TAVORO_TRY(requested_journal(inner, id));
    const std::optional<std::string> posting = TAVORO_TRY(find_journal_posting(inner, id));
    if (posting) {
      return std::unexpected(
          core::invalid_input("Reverse the recorded journal before correcting it"));
    }
    if (journal.discarded) {
      return std::unexpected(core::invalid_input("This journal was discarded"));
    }
    // Transfer and opening drafts can be read by the argument reader, so the source has to be
    // tested here.
    if (draft.source != core::EntrySource::Manual) {
      return std::unexpected(core::invalid_input("Choose a manual journal"));
    }
    // Tried before the withdrawal, so a draft that could not be posted is refused while the
    // submission still stands. The trial is a write inside this write, and only the trial is
    // undone.
    TAVORO_TRY(check_journal_draft(inner, draft));
    TAVORO_TRY(withdraw_approval_submission(inner, "journal", id, true));
    std::string text = TAVORO_TRY(compact_json_text(draft_json(draft)));
    TAVORO_TRY(sql_execute(inner.connection, "UPDATE approval_journals SET draft_json=? WHERE id=?",
                           {std::move(text), id}));
    // Read after the withdrawal, so the reply reflects it. `state` is set whenever the write
    // succeeds, which is what allows the dereference below.
    state = TAVORO_TRY(read_approval_state(inner, "journal", id));
    return {};
  }));
  return serialize_approval_state(*state);
}

}  // namespace

core::Result<core::Json> hold_journal_for_approval(BooksContext& books,
                                                   const core::JournalDraft& draft) {
  TAVORO_TRY(check_journal_draft(books, draft));
  // The debit total is passed along with the draft; post_or_hold computes the same figure to find
  // the approval policy.
  const core::Amount total = TAVORO_TRY(journal_debit_total(draft.lines));
  core::Json reply;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    reply = TAVORO_TRY(store_held_journal(inner, draft_json(draft), total));
    return {};
  }));
  return reply;
}

void register_journal_approval_hook() {
  // The kind must match the "journal" given to read_approval_state and
  // withdraw_approval_submission.
  register_approval_hook("journal",
                         ApprovalHook{describe_journal_for_approval, on_journal_decision});
}

BindingTable journal_approval_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"approvalJournal", approval_journal_body},
      {"listApprovalJournals", list_approval_journals_body},
      {"discardApprovalJournal", discard_approval_journal_body},
      {"updateApprovalJournal", update_approval_journal_body},
  };
  return kBindings;
}

}  // namespace tavoro::db

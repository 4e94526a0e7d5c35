// The chain head, the insert of an entry, and the posting body.
#include "db/books/journal/journal_post.hpp"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditJournalPost{"journal.post", kAuditOpen};

constexpr std::uint32_t kLastSeq = std::numeric_limits<std::uint32_t>::max();

// An entry's lines go in a few statements of many rows rather than one each:
// every statement that fires the totals triggers opens a statement journal of
// the pages it touches, and the lines of one entry touch mostly the same pages.
// The row counts are powers of two, so a handful of statement texts serve
// every entry from the statement cache.
constexpr std::size_t kMostLinesPerInsert = 32;
constexpr std::string_view kLineColumns =
    "INSERT INTO entry_lines(entry_id,line_no,account_id,amount,memo,"
    "contact_id,branch_id,department_id,project_id,entry_date) VALUES";
constexpr std::string_view kLineRow = "(?,?,?,?,?,?,?,?,?,?)";

const std::string& insert_lines_sql(std::size_t rows) {
  static const std::array<std::string, kMostLinesPerInsert + 1> texts = [] {
    std::array<std::string, kMostLinesPerInsert + 1> made;
    for (std::size_t count = 1; count <= kMostLinesPerInsert; count *= 2) {
      std::string& text = made[count];
      text = kLineColumns;
      for (std::size_t row = 0; row < count; ++row) {
        if (row > 0) text += ',';
        text += kLineRow;
      }
    }
    return made;
  }();
  return texts[rows];
}

core::Status insert_lines(BooksContext& books, const JournalEntry& entry) {
  const std::vector<core::JournalLine>& lines = entry.draft.lines;
  std::vector<SqlValue> params;
  std::size_t next = 0;
  while (next < lines.size()) {
    std::size_t rows = kMostLinesPerInsert;
    while (rows > lines.size() - next) rows /= 2;
    params.clear();
    for (std::size_t i = next; i < next + rows; ++i) {
      const core::JournalLine& line = lines[i];
      params.insert(params.end(),
                    {entry.meta.id, static_cast<std::int64_t>(i + 1), line.account_id, line.amount,
                     sql_optional_text(line.memo), sql_optional_text(line.contact_id),
                     sql_optional_text(line.dims.branch), sql_optional_text(line.dims.department),
                     sql_optional_text(line.dims.project),
                     line.contact_id ? SqlValue(entry.draft.date) : SqlValue()});
    }
    TAVORO_TRY(sql_execute(books.connection, insert_lines_sql(rows), params));
    next += rows;
  }
  return {};
}

// Only the open claim gathers its entries; an adopted claim is another
// device's, and a claim that is not this write's is none of ours to change.
void note_in_claim(BooksContext& books, const JournalEntry& entry) {
  if (books.adopted_claim_id || !books.pending_claim) return;
  PendingClaim& claim = *books.pending_claim;
  if (claim.id != entry.meta.claim_id) return;
  if (!claim.earliest || entry.draft.date < *claim.earliest) claim.earliest = entry.draft.date;
  claim.entry_ids.push_back(entry.meta.id);
}

// What the posting checks leave open but a stored entry must hold, so that the
// readers never meet a row they cannot read back.
core::Status check_storable(const EntryDraft& draft) {
  TAVORO_TRY(core::parse_iso_date(draft.date));
  for (const core::JournalLine& line : draft.lines) {
    if (line.contact_id) TAVORO_TRY(core::check_identifier(*line.contact_id));
  }
  return {};
}

core::Result<core::SealMetadata> seal_metadata(BooksContext& books, std::string claim_id,
                                               std::optional<JournalChainHead>& known_head) {
  if (!known_head) known_head = TAVORO_TRY(last_entry_seq_hash(books));
  const JournalChainHead& head = *known_head;
  core::SealMetadata meta;
  meta.id = TAVORO_TRY(new_id(books));
  if (head.seq == kLastSeq) return std::unexpected(core::storage_error());
  meta.seq = head.seq + 1;
  meta.created_at = TAVORO_TRY(clock_now_text(books));
  if (books.session_actor) {
    meta.created_by_id = books.session_actor->id;
    meta.created_by_name = books.session_actor->name;
  }
  meta.prev_hash = head.hash;
  meta.claim_id = std::move(claim_id);
  return meta;
}

}  // namespace

// Reversals mirror entries the volume already holds, so they are never
// refused: any entry can be taken back whatever the book holds.
core::Status check_journal_volume(BooksContext& books, const EntryDraft& draft) {
  if (draft.reverses_id) return {};
  const core::Amount debits = TAVORO_TRY(journal_debit_total(draft.lines));
  const SqlValue stored = TAVORO_TRY(
      query_scalar(books.connection, "SELECT debits FROM journal_volume WHERE singleton=1"));
  const auto* volume = std::get_if<std::int64_t>(&stored);
  if (volume == nullptr && !std::holds_alternative<std::monostate>(stored)) {
    return std::unexpected(core::storage_error());
  }
  const core::Wide after = core::Wide{volume ? *volume : 0} + debits;
  if (after > kMostJournalVolume) return std::unexpected(core::unsafe_amount());
  return {};
}

core::Result<core::Amount> journal_debit_total(std::span<const core::JournalLine> lines) {
  core::Wide total = 0;
  for (const core::JournalLine& line : lines) {
    if (line.amount > 0) total += line.amount;
  }
  return core::safe_amount(total);
}

core::Result<JournalChainHead> last_entry_seq_hash(BooksContext& books) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT seq,hash FROM entries ORDER BY seq DESC LIMIT 1"));
  if (!row) return JournalChainHead{};
  const std::int64_t seq = TAVORO_TRY(row_int(*row, "seq"));
  if (seq < 0 || seq > kLastSeq) return std::unexpected(core::storage_error());
  const std::string_view hash = TAVORO_TRY(row_str(*row, "hash"));
  return JournalChainHead{static_cast<std::uint32_t>(seq), std::string(hash)};
}

core::Status insert_entry_rows(BooksContext& books, const JournalEntry& entry) {
  const EntryDraft& draft = entry.draft;
  const core::SealMetadata& meta = entry.meta;
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO entries(id,seq,date,memo,source,source_ref,reverses_id,claim_id,created_at,"
      "prev_hash,hash,created_by_id,created_by_name) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {meta.id, static_cast<std::int64_t>(meta.seq), draft.date, draft.memo,
       std::string(core::entry_source_word(draft.source)), sql_optional_text(draft.source_ref),
       sql_optional_text(draft.reverses_id), meta.claim_id, meta.created_at, meta.prev_hash,
       entry.hash, sql_optional_text(meta.created_by_id),
       sql_optional_text(meta.created_by_name)}));
  TAVORO_TRY(insert_lines(books, entry));
  if (counts_as_untagged(draft)) {
    TAVORO_TRY(sql_execute(books.connection,
                           "INSERT INTO untagged_entry_days(date,entries) VALUES(?,1) "
                           "ON CONFLICT(date) DO UPDATE SET entries=entries+1",
                           {draft.date}));
  }
  note_in_claim(books, entry);
  return {};
}

core::Result<JournalEntry> journal_post(BooksContext& books, EntryDraft draft) {
  std::optional<JournalChainHead> head;
  return journal_post(books, std::move(draft), head);
}

core::Result<JournalEntry> journal_post(BooksContext& books, EntryDraft draft,
                                        std::optional<JournalChainHead>& head) {
  TAVORO_TRY(check_storable(draft));
  TAVORO_TRY(check_journal_volume(books, draft));
  std::string claim_id = TAVORO_TRY(current_write_claim(books));
  // A conflict entry undoes a lost claim; the entry it undoes is not moved by it.
  if (draft.reverses_id && draft.source != core::EntrySource::Conflict) {
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Entry, *draft.reverses_id));
    TAVORO_TRY(add_claim_doc(books, key));
  }
  core::SealMetadata meta = TAVORO_TRY(seal_metadata(books, std::move(claim_id), head));
  JournalEntry entry = TAVORO_TRY(core::check_journal_seal(std::move(draft), std::move(meta)));
  TAVORO_TRY(insert_entry_rows(books, entry));
  head = JournalChainHead{entry.meta.seq, entry.hash};
  core::Json detail = core::Json::object();
  detail["count"] = 1;
  detail["lastSeq"] = entry.meta.seq;
  TAVORO_TRY(write_audit_log(books, kAuditJournalPost, detail));
  return entry;
}

}  // namespace tavoro::db

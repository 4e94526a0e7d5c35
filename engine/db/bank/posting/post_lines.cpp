// The entry of one statement line posted to a category, and the method that
// posts a list of them in one write.
#include "db/bank/posting/post_lines.hpp"

#include <nlohmann/json.hpp>
#include <set>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/bank/matching/match_groups.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/books.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<PostStatementLine>) {
  using R = PostStatementLine;
  return core::list_fields(core::member<&R::dims, core::as_record<core::Dims>>("dims"),
                           core::member<&R::line_id, core::as_identifier>("lineId"),
                           core::member<&R::account_id, core::as_identifier>("accountId"),
                           core::member<&R::vat, core::as_record<core::VatIncluded>>("vat"));
}

namespace {

// Checked by the command only; post_statement_line_to_category takes a list of any length.
constexpr std::size_t kMostPostedLines = 100'000;

core::Status refuse_posting(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The line's duplicate key as import stored it.
core::Result<std::string> line_fingerprint(BooksContext& books, const std::string& line_id) {
  const SqlValue fingerprint = TAVORO_TRY(query_scalar(
      books.connection, "SELECT fingerprint FROM statement_lines WHERE id=?", {line_id}));
  // A value that is not text, NULL included, is a storage error, so no entry is posted without its
  // source reference.
  const auto* text = std::get_if<std::string>(&fingerprint);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return *text;
}

// The line as it stands, or none when it is gone; other read failures pass.
core::Result<std::optional<StoredStatementLine>> waiting_line(BooksContext& books,
                                                              const std::string& id) {
  // Asked first because get_statement_line reports a missing line as an error, while here it only
  // means there is nothing to post.
  const SqlValue found =
      TAVORO_TRY(query_scalar(books.connection, "SELECT 1 FROM statement_lines WHERE id=?", {id}));
  if (std::holds_alternative<std::monostate>(found)) return std::nullopt;
  const StoredStatementLine line = TAVORO_TRY(get_statement_line(books, id));
  // A line that is already posted counts as gone too, so the caller skips it without an error.
  if (line.status != StatementLineStatus::New) return std::nullopt;
  return line;
}

// Expects a line that waiting_line has just returned, inside the caller's write. The entry is
// posted first because the VAT record, the line update and the match all need its id.
core::Status post_one_line(BooksContext& books, PostingFacts& facts, const PostStatementLine& item,
                           const StoredStatementLine& line) {
  // Both entry lines would fall on the same account and cancel each other out.
  if (item.account_id == line.money_account_id) {
    TAVORO_TRY(refuse_posting("Choose a category other than the account it came from"));
  }
  const Account category = TAVORO_TRY(get_active_account(books, item.account_id));
  TAVORO_TRY(refuse_receivables_account(category.role));

  const core::Dims dims = item.dims.value_or(core::Dims{});
  EntryDraft draft;
  draft.date = line.date;
  draft.memo = line.description;
  draft.source = core::EntrySource::Import;
  draft.source_ref = TAVORO_TRY(line_fingerprint(books, line.id));
  // The category takes the opposite sign, so the two lines sum to zero: a bank line of -500 puts
  // -500 on the money account and 500 on the category.
  draft.lines = {
      core::JournalLine{line.money_account_id, line.amount, std::nullopt, std::nullopt, dims},
      core::JournalLine{category.id, -line.amount, std::nullopt, std::nullopt, dims}};
  std::optional<VatAnalysis> analysis;
  if (item.vat) {
    analysis = TAVORO_TRY(
        check_vat_category(books, draft.lines, category, line.amount, *item.vat, line.date));
    // The draft starts with two lines, so a third exists only when the VAT check added it. Its
    // memo names the tax class.
    if (draft.lines.size() > 2) {
      draft.lines[2].memo =
          "VAT " +
          std::string(core::kTaxClassWords[static_cast<std::size_t>(analysis->checked.tax_class)]);
    }
  }
  // An imported line is never held for approval, and every line of the list
  // posts in the caller's one write.
  const JournalEntry entry = TAVORO_TRY(post_draft_in_write(books, facts, std::move(draft)));
  if (analysis)
    TAVORO_TRY(write_entry_vat(books, entry.meta.id, *analysis, line.amount, *item.vat));
  // Unlike a transfer, this keeps a suggestion source that is already set and writes 'user' only
  // where there is none.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE statement_lines SET status='posted',entry_id=?,"
                         "suggested_account_id=?,suggestion_source=COALESCE(suggestion_source,"
                         "'user') WHERE id=? AND status='new'",
                         {entry.meta.id, category.id, line.id}));
  return match_line_to_entry(books, line.id, entry.meta.id, "post");
}

}  // namespace

// Needs a write transaction opened by the caller. Lines that are gone or no longer new are skipped
// and not counted, so three ids with one already posted return 2. The first real error ends the
// loop and is passed on.
core::Result<std::int64_t> post_statement_line_to_category(
    BooksContext& books, std::span<const PostStatementLine> list) {
  std::int64_t posted = 0;
  // Shared by the whole list, so every line posts with the same facts object.
  PostingFacts facts;
  for (const PostStatementLine& item : list) {
    // Read afresh for each item, so an id that comes twice is posted once and skipped the second
    // time.
    const std::optional<StoredStatementLine> line = TAVORO_TRY(waiting_line(books, item.line_id));
    if (!line) continue;
    TAVORO_TRY(post_one_line(books, facts, item, *line));
    ++posted;
  }
  return posted;
}

static core::Result<core::Json> post_statement_lines_command(BooksContext& books, std::string_view,
                                                             std::span<const core::Json> args) {
  const std::vector<PostStatementLine> list =
      TAVORO_TRY(core::read_checked_value<core::as_list<core::as_record<PostStatementLine>>>(
          argument_at(args, 0)));
  if (list.size() > kMostPostedLines) {
    TAVORO_TRY(refuse_posting("Record at most 100,000 lines at a time"));
  }
  // The views point into the strings of `list`, which is const and outlives the set. A repeated id
  // refuses the whole list before the write begins.
  std::set<std::string_view> seen;
  for (const PostStatementLine& item : list) {
    if (!seen.insert(item.line_id).second) {
      TAVORO_TRY(refuse_posting("The same transaction was picked twice. Pick each one once"));
    }
  }
  // Filled from inside the write and returned only after the write has succeeded.
  std::int64_t posted = 0;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    posted = TAVORO_TRY(post_statement_line_to_category(inner, list));
    return {};
  }));
  return core::Json(posted);
}

BindingTable posting_bindings() {
  // Static, so the table still exists once the function has returned.
  static constexpr MethodBinding kBindings[] = {
      {"postStatementLines", post_statement_lines_command},
  };
  return kBindings;
}

}  // namespace tavoro::db

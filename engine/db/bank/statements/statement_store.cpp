// Reading statements by column name, and the two statement commands.
#include "db/bank/statements/statement_store.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <variant>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/bank/statements/statement_volume.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/device_events.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/books.hpp"

namespace tavoro::db {
namespace {

// A balance the statement row holds: none for NULL, and also for a value that
// is not an integer, since a balance typed in by hand elsewhere is not trusted.
core::Result<std::optional<core::Amount>> statement_balance(const RowMap& row,
                                                            std::string_view column) {
  const auto found = row.find(column);
  // A missing column means the query did not select it, which is an error, unlike a column that is
  // present but NULL.
  if (found == row.end()) return std::unexpected(core::storage_error());
  const auto* number = std::get_if<std::int64_t>(&found->second);
  if (number == nullptr) return std::nullopt;
  // An integer outside the safe range fails the read; it is not turned into "none" like a value of
  // another type.
  const core::Amount amount = TAVORO_TRY(core::safe_amount(*number));
  return amount;
}

core::Json statement_amount_json(const std::optional<core::Amount>& amount) {
  return amount ? core::Json(*amount) : core::Json(nullptr);
}

// Both balances describe the new state in full. One without a value clears what the row holds, so
// a caller changing only one must send the other again.
struct StatementBalancesInput {
  std::string statement_id;
  std::optional<core::Amount> opening_balance;
  std::optional<core::Amount> closing_balance;
  std::optional<std::string> note;
};

// The tag parameter is unnamed and carries no data; its type alone selects this field list for the
// record. The quoted names are the JSON keys, and each member is paired with the reader that
// checks its value.
constexpr auto record_fields(core::RecordTag<StatementBalancesInput>) {
  using R = StatementBalancesInput;
  return core::fields(core::member<&R::statement_id, core::as_identifier>("statementId"),
                      core::member<&R::opening_balance, core::as_amount>("openingBalance"),
                      core::member<&R::closing_balance, core::as_amount>("closingBalance"),
                      core::member<&R::note, core::as_text>("note"));
}

core::Result<core::Json> list_statements_command(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  // Without an account id the list covers the statements of every account.
  const std::optional<std::string> account_id =
      TAVORO_TRY(read_checked_text_arg(argument_at(args, 0)));
  const std::vector<StoredStatement> statements = TAVORO_TRY(list_statements(books, account_id));
  core::Json reply = core::Json::array();
  for (const StoredStatement& statement : statements) reply.push_back(statement_json(statement));
  return reply;
}

// Replaces both balances of one statement and records the change as an event, all inside one
// write. Each failing step returns its error from the body, so the later steps do not run and the
// command reports that error.
core::Result<core::Json> set_statement_balances_command(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const StatementBalancesInput input =
      TAVORO_TRY(core::read_checked_record<StatementBalancesInput>(argument_at(args, 0)));
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Looked up inside the write, so the guard and the change see the same row.
    const std::vector<StoredStatement> statements =
        TAVORO_TRY(list_statements(inner, std::nullopt));
    const auto found = std::ranges::find(statements, input.statement_id, &StoredStatement::id);
    if (found == statements.end()) return std::unexpected(core::invalid_input(kStatementNotFound));
    // Changing a balance is held to the same guard as a posting, judged on the last day of the
    // statement's period.
    TAVORO_TRY(check_posting_allowed(inner, found->money_account_id, found->period_end));
    TAVORO_TRY(sql_execute(
        inner.connection, "UPDATE statements SET opening_balance=?,closing_balance=? WHERE id=?",
        {input.opening_balance ? SqlValue(*input.opening_balance) : SqlValue(),
         input.closing_balance ? SqlValue(*input.closing_balance) : SqlValue(), found->id}));
    // Must come after the update, because it judges the balances as stored. Run earlier, it would
    // approve the old ones and let the new ones through unchecked.
    TAVORO_TRY(check_stored_statement_volume(inner, found->money_account_id));
    core::Json detail = core::Json::object();
    detail["statementId"] = found->id;
    detail["openingBalance"] = statement_amount_json(input.opening_balance);
    detail["closingBalance"] = statement_amount_json(input.closing_balance);
    // The note is kept only in the event; the update above does not store it in the statement's
    // row.
    detail["note"] = input.note ? core::Json(*input.note) : core::Json(nullptr);
    // The result of recording is the result of the body, so a change that cannot be recorded fails
    // as a whole.
    return append_recon_event(inner, "statement-balances", detail);
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

}  // namespace

// Expects last_line_date next to the table's own columns, so a query feeding this must compute it
// as list_statements does. A date that does not parse fails the whole row, whereas a balance that
// is not an integer is read as none.
core::Result<StoredStatement> read_statement_row(const RowMap& row) {
  StoredStatement statement;
  statement.id = TAVORO_TRY(row_str(row, "id"));
  statement.money_account_id = TAVORO_TRY(row_str(row, "money_account_id"));
  statement.source_file_name = TAVORO_TRY(row_str(row, "source_file_name"));
  statement.source_hash = TAVORO_TRY(row_str(row, "source_hash"));
  const std::string_view start = TAVORO_TRY(row_str(row, "period_start"));
  statement.period_start = TAVORO_TRY(core::parse_iso_date(start));
  const std::string_view end = TAVORO_TRY(row_str(row, "period_end"));
  statement.period_end = TAVORO_TRY(core::parse_iso_date(end));
  statement.opening_balance = TAVORO_TRY(statement_balance(row, "opening_balance"));
  statement.closing_balance = TAVORO_TRY(statement_balance(row, "closing_balance"));
  statement.currency = TAVORO_TRY(row_str(row, "currency"));
  statement.imported_at = TAVORO_TRY(row_str(row, "imported_at"));
  statement.last_line_date = TAVORO_TRY(row_optional_date(row, "last_line_date"));
  return statement;
}

// Sorted by latest period end, and by latest import where two statements end on the same day. The
// two queries differ only in the account filter, so a change to columns or order belongs in both.
// MAX gives NULL for a statement without lines, which is why the last line date is optional.
core::Result<std::vector<StoredStatement>> list_statements(
    BooksContext& books, const std::optional<std::string>& money_account_id) {
  std::vector<StoredStatement> statements;
  const RowHandler collect = [&statements](RowMap&& row) -> core::Result<RowFlow> {
    // One unreadable row makes the handler return an error, so the caller gets that instead of a
    // list with a gap.
    StoredStatement statement = TAVORO_TRY(read_statement_row(row));
    statements.push_back(std::move(statement));
    return RowFlow::Continue;
  };
  if (money_account_id) {
    TAVORO_TRY(query_each_row(books.connection,
                              "SELECT *,(SELECT MAX(date) FROM statement_lines l WHERE "
                              "l.statement_id=statements.id) AS last_line_date FROM statements "
                              "WHERE money_account_id=? ORDER BY period_end DESC,imported_at DESC",
                              {*money_account_id}, collect));
  } else {
    TAVORO_TRY(query_each_row(books.connection,
                              "SELECT *,(SELECT MAX(date) FROM statement_lines l WHERE "
                              "l.statement_id=statements.id) AS last_line_date FROM statements "
                              "ORDER BY period_end DESC,imported_at DESC",
                              {}, collect));
  }
  return statements;
}

// Balances that are none and a missing last line date are written as null, so the keys are present
// in every reply.
core::Json statement_json(const StoredStatement& statement) {
  core::Json out = core::Json::object();
  out["id"] = statement.id;
  out["moneyAccountId"] = statement.money_account_id;
  out["sourceFileName"] = statement.source_file_name;
  out["sourceHash"] = statement.source_hash;
  out["periodStart"] = statement.period_start;
  out["periodEnd"] = statement.period_end;
  out["openingBalance"] = statement_amount_json(statement.opening_balance);
  out["closingBalance"] = statement_amount_json(statement.closing_balance);
  out["currency"] = statement.currency;
  out["importedAt"] = statement.imported_at;
  out["lastLineDate"] = core::optional_json(statement.last_line_date);
  return out;
}

BindingTable statement_bindings() {
  // Static storage keeps the array alive after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"listStatements", list_statements_command},
      {"setStatementBalances", set_statement_balances_command},
  };
  return kBindings;
}

}  // namespace tavoro::db

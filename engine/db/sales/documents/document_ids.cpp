/*
 * Makes ids for sales documents, groups an entry's receivables by dimensions and splits an amount
 * over such groups. The pieces that receivable_pieces reads can go straight into
 * split_amount_pro_rata as weights: they are sums of absolute amounts, so none is negative.
 */
#include "db/sales/documents/document_ids.hpp"

#include "core/ordering.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Dims> piece_dims(const RowMap& row) {
  core::Dims dims;
  dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
  dims.department = TAVORO_TRY(row_text(row, "department_id"));
  dims.project = TAVORO_TRY(row_text(row, "project_id"));
  return dims;
}

}  // namespace

core::Result<std::string> new_document_id(BooksContext& books, std::string_view kind,
                                          const std::optional<std::string>& external_ref) {
  if (!external_ref) return new_id(books);
  // The kind is part of the key, so "externalRef|invoice|abc" and "externalRef|payment|abc" give
  // different ids. Changing this text would change the ids, and a repeated create would no longer
  // meet its earlier record.
  std::string key = "externalRef|";
  key.append(kind).append("|").append(*external_ref);
  return core::stable_id(key);
}

core::Result<std::vector<DimsAmount>> receivable_pieces(BooksContext& books,
                                                        std::string_view entry_id, EntrySide side) {
  // GROUP BY puts lines without a branch, department or project together. On the credit side,
  // lines of -5,800 and -500 with the same dimensions become one piece of 6,300.
  const std::string_view debit_sql =
      "SELECT l.branch_id,l.department_id,l.project_id,SUM(abs(l.amount)) AS amount "
      "FROM entry_lines l JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? AND "
      "a.role='receivables' AND l.amount>0 GROUP BY l.branch_id,l.department_id,l.project_id";
  const std::string_view credit_sql =
      "SELECT l.branch_id,l.department_id,l.project_id,SUM(abs(l.amount)) AS amount "
      "FROM entry_lines l JOIN accounts a ON a.id=l.account_id WHERE l.entry_id=? AND "
      "a.role='receivables' AND l.amount<0 GROUP BY l.branch_id,l.department_id,l.project_id";
  const auto rows =
      TAVORO_TRY(query_all_rows(books.connection, side == EntrySide::Debit ? debit_sql : credit_sql,
                                {std::string(entry_id)}));
  std::vector<DimsAmount> pieces;
  pieces.reserve(rows.size());
  for (const RowMap& row : rows) {
    core::Dims dims = TAVORO_TRY(piece_dims(row));
    const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
    pieces.push_back({std::move(dims), amount});
  }
  return pieces;
}

core::Result<std::vector<DimsAmount>> split_amount_pro_rata(core::Amount amount,
                                                            const std::vector<DimsAmount>& pieces) {
  // The sum is kept in the wider type, since weights that each fit an Amount can pass its range
  // together.
  core::Wide total = 0;
  std::vector<core::ProRataPart> parts;
  parts.reserve(pieces.size());
  for (const DimsAmount& piece : pieces) {
    if (piece.amount < 0) return std::unexpected(core::storage_error());
    total += piece.amount;
    parts.push_back({piece.amount, piece.dims});
  }
  // Tested after the loop, so a negative weight is an error even when the amount is 0, and before
  // the split, which needs a total to divide by.
  if (amount == 0 || total == 0) return std::vector<DimsAmount>{};
  auto split = core::pro_rata_split(amount, parts);
  if (!split) return std::unexpected(core::storage_error());
  std::vector<DimsAmount> shares;
  for (core::ProRataShare& share : *split) {
    if (share.amount != 0) shares.push_back({std::move(share.dims), share.amount});
  }
  return shares;
}

}  // namespace tavoro::db

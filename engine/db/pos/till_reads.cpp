// What dispatch and the sales domain read of the till's documents: the till
// name rule, a till's latest branch, the branch of a session or sale, and
// whether an invoice was rung up at a till. The tables are the till
// operations' (db/pos_ops); these reads only look.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/pos/pos.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kTillNameRule = "Name the till in 1 to 80 characters";

}  // namespace

core::Result<std::string> valid_till_name(std::string_view text) {
  const std::string_view name = trim_white_space(text);
  if (name.empty() || name.size() > kMaxTillNameBytes || core::holds_control_character(name)) {
    return std::unexpected(core::invalid_input(kTillNameRule));
  }
  return std::string(name);
}

bool till_return_active(const BooksContext& books) {
  const PosSession* session = books.find_state<PosSession>();
  return session != nullptr && session->till_return;
}

core::Result<bool> invoice_of_till_sale(BooksContext& books, std::string_view invoice_id) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection, "SELECT 1 FROM pos_sales WHERE invoice_id=?", {std::string(invoice_id)}));
  return !std::holds_alternative<std::monostate>(found);
}

core::Result<TillBranch> till_branch(BooksContext& books, std::string_view till) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT branch_id FROM pos_sessions WHERE till=? ORDER BY opened_at DESC LIMIT 1",
      {std::string(till)}));
  if (!row) return TillBranch{};
  std::optional<std::string> branch = TAVORO_TRY(row_text(*row, "branch_id"));
  return TillBranch{.has_session = true, .branch_id = std::move(branch)};
}

std::string_view pos_session_branch_sql() {
  return "SELECT branch_id FROM pos_sessions WHERE id=?";
}

std::string_view pos_sale_branch_sql() {
  return "SELECT s.branch_id FROM pos_sales p JOIN pos_sessions s ON s.id=p.session_id "
         "WHERE p.id=?";
}

}  // namespace tavoro::db

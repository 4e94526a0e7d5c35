// Stand-in: The point-of-sale reads dispatch relies on, over the staff PIN, till-hand and
// session tables when the book has them.
#include "db/pos/pos.hpp"

#include <variant>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/schema_presence.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kStaffPinsTable = "staff_pins";
constexpr std::string_view kTillCashierTable = "pos_till_cashier";
constexpr std::string_view kSessionsTable = "pos_sessions";

constexpr std::string_view kAnyActivePin = "SELECT 1 FROM staff_pins WHERE active=1 LIMIT 1";
constexpr std::string_view kCashierOfHand =
    "SELECT c.staff_id,c.since,s.name,s.till_role FROM pos_till_cashier c JOIN staff_pins s ON "
    "s.id=c.staff_id AND s.active=1 WHERE c.hand=?";
constexpr std::string_view kTillBranch =
    "SELECT branch_id FROM pos_sessions WHERE till=? ORDER BY opened_at DESC LIMIT 1";

constexpr std::string_view kTillNameRule = "Name the till in 1 to 80 characters";

std::string till_hand(const BooksContext& books) {
  const auto& actor = books.session_actor;
  if (!actor) return "device";
  if (actor->via.kind == core::ActorViaKind::Assistant && actor->id == core::kDeviceOwnerId) {
    return "device";
  }
  return "member:" + actor->id;
}

core::Result<TillRole> till_role(std::string_view stored) {
  if (stored == "cashier") return TillRole::Cashier;
  if (stored == "manager") return TillRole::Manager;
  return std::unexpected(core::storage_error());
}

bool is_control(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

}  // namespace

core::Result<bool> any_active_staff_pin(BooksContext& books) {
  const bool has_pins = TAVORO_TRY(book_has_table(books.connection, kStaffPinsTable));
  if (!has_pins) return false;
  const SqlValue found = TAVORO_TRY(query_scalar(books.connection, kAnyActivePin));
  return !std::holds_alternative<std::monostate>(found);
}

core::Result<std::optional<TillHandCashier>> current_till_cashier(BooksContext& books) {
  const bool has_cashiers = TAVORO_TRY(book_has_table(books.connection, kTillCashierTable));
  if (!has_cashiers) return std::nullopt;
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, kCashierOfHand, {SqlValue(till_hand(books))}));
  if (!row) return std::nullopt;
  TillHandCashier cashier;
  cashier.staff_id = TAVORO_TRY(row_str(*row, "staff_id"));
  cashier.since = TAVORO_TRY(row_str(*row, "since"));
  cashier.name = TAVORO_TRY(row_str(*row, "name"));
  const std::string_view role = TAVORO_TRY(row_str(*row, "till_role"));
  cashier.role = TAVORO_TRY(till_role(role));
  return cashier;
}

core::Result<TillBranch> till_branch(BooksContext& books, std::string_view till) {
  const bool has_sessions = TAVORO_TRY(book_has_table(books.connection, kSessionsTable));
  if (!has_sessions) return TillBranch{};
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, kTillBranch, {SqlValue(std::string(till))}));
  if (!row) return TillBranch{};
  std::optional<std::string> branch_id = TAVORO_TRY(row_text(*row, "branch_id"));
  return TillBranch{.has_session = true, .branch_id = std::move(branch_id)};
}

core::Result<std::string> valid_till_name(std::string_view text) {
  const std::string_view name = trim_white_space(text);
  if (name.empty() || name.size() > kMaxTillNameBytes) {
    return std::unexpected(core::invalid_input(kTillNameRule));
  }
  for (std::size_t pos = 0; pos < name.size();) {
    const core::DecodedChar c = core::decode_utf8(name, pos);
    if (is_control(c.code_point)) return std::unexpected(core::invalid_input(kTillNameRule));
    pos += c.length_bytes;
  }
  return std::string(name);
}

core::Result<std::int64_t> api_line_vat_rate(BooksContext&, std::string_view tax_class,
                                             std::string_view) {
  if (tax_class == "zero_rated" || tax_class == "exempt" || tax_class == "non_vat") return 0;
  if (tax_class == "reduced") {
    return std::unexpected(core::invalid_input(
        "Reduced-rate lines are not available through the API yet; use the app"));
  }
  return std::unexpected(
      core::invalid_input("This book is not VAT-registered: send taxClass non_vat"));
}

}  // namespace tavoro::db

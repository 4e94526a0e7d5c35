// Stand-in: The point-of-sale reads dispatch relies on, waiting for staff PINs and till
// sessions: no PIN, cashier, session or till sale; the till-name rule and the API line VAT rate.
#include "db/pos/pos.hpp"

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/text_util.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kTillNameRule = "Name the till in 1 to 80 characters";

bool is_control(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

}  // namespace

core::Result<bool> any_active_staff_pin(BooksContext&) {
  return false;
}

bool till_return_active(const BooksContext& books) {
  const PosSession* session = books.find_state<PosSession>();
  return session != nullptr && session->till_return;
}

core::Result<bool> invoice_of_till_sale(BooksContext&, std::string_view) {
  return false;
}

core::Result<std::optional<TillHandCashier>> current_till_cashier(BooksContext&) {
  return std::nullopt;
}

core::Result<TillBranch> till_branch(BooksContext&, std::string_view) {
  return TillBranch{};
}

std::string_view pos_session_branch_sql() {
  return {};
}

std::string_view pos_held_branch_sql() {
  return {};
}

std::string_view pos_sale_branch_sql() {
  return {};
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

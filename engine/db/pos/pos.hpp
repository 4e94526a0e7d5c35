// What dispatch needs of the point of sale while that domain has not landed: the
// till lock's two reads, a till's branch and the branches of its documents, the
// till-name rule and the VAT rate of a public-surface line. No PIN, cashier or
// session can exist before the till's staff and sessions land, so the reads
// answer "nothing there". The till's session state is declared beside it
// (pos_session.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/pos/pos_session.hpp"

namespace tavoro::db {

// Whether a staff PIN is active.
core::Result<bool> any_active_staff_pin(BooksContext& books);

// Whether the till is writing the credit note of its own return, which a
// manager's PIN already approved; other writers of credit notes refuse till
// sales while PINs are active.
bool till_return_active(const BooksContext& books);

// Whether the invoice was made by a till sale. None is before till sales land.
core::Result<bool> invoice_of_till_sale(BooksContext& books, std::string_view invoice_id);

// The cashier switched in on this till hand.
struct TillHandCashier {
  std::string staff_id;
  std::string since;
  std::string name;
  TillRole role = TillRole::Cashier;
};

// The till hand is "device" with no actor or when the assistant acts for the
// device owner, else "member:" + the actor's id. A stored role other than
// cashier or manager is STORAGE_ERROR.
core::Result<std::optional<TillHandCashier>> current_till_cashier(BooksContext& books);

// The branch of a till's most recent session. A till with no session is told
// apart from a session without a branch.
struct TillBranch {
  bool has_session = false;
  std::optional<std::string> branch_id;
};
core::Result<TillBranch> till_branch(BooksContext& books, std::string_view till);

// Statements of one parameter, the document's id, that select its branch_id:
// of a till session, of a held sale, and of a sale (its session's branch).
// Empty while there is no such document, which the branch scope lets through.
std::string_view pos_session_branch_sql();
std::string_view pos_held_branch_sql();
std::string_view pos_sale_branch_sql();

inline constexpr std::size_t kMaxTillNameBytes = 80;

// The trimmed name, 1 to 80 bytes without a control character (U+0000-U+001F,
// U+007F-U+009F); else INVALID_INPUT "Name the till in 1 to 80 characters".
core::Result<std::string> valid_till_name(std::string_view text);

// The VAT rate in basis points of a public-surface line. Zero-rated, exempt and
// non-VAT lines are 0; reduced-rate lines are refused; standard lines need a
// VAT-registered book, and no book is VAT-registered until the tax settings land.
core::Result<std::int64_t> api_line_vat_rate(BooksContext& books, std::string_view tax_class,
                                             std::string_view date);

}  // namespace tavoro::db

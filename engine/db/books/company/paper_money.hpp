// How every paper the engine prints writes money, so a letter, a certificate,
// a contract and a payslip read like the screens beside them: the book's
// currency by its symbol ("KSh 14,285.71", "-KSh 623.66"), grouped in threes
// with the currency's decimals.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/money_text.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

class PaperMoney {
 public:
  explicit PaperMoney(core::CurrencyStyle style) : style_(std::move(style)) {}

  std::string operator()(core::Amount amount) const;
  // "Label: KSh 1,500.00"; none for an amount of nothing, which a paper leaves off.
  std::optional<std::string> line(std::string_view label, core::Amount amount) const;

 private:
  core::CurrencyStyle style_;
};

// The style of the book's currency (KES while the book has no company record).
core::Result<PaperMoney> paper_money(BooksContext& books);

}  // namespace tavoro::db

#include "db/books/company/paper_money.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tavoro::db {
namespace {

// Every paper writes the book's money as its screens do: the currency's symbol,
// a sign before it, groups of three and the currency's decimals; a line of
// nothing is left off.
TEST(PaperMoney, WritesTheBooksCurrencyAsTheScreensShowIt) {
  struct Case {
    const char* currency;
    core::Amount amount;
    const char* text;
  };
  for (const Case& c :
       {Case{"KES", 1'428'571, "KSh 14,285.71"}, Case{"KES", -62'366, "-KSh 623.66"},
        Case{"KES", 0, "KSh 0.00"}, Case{"KES", 5, "KSh 0.05"}, Case{"ZAR", 123'456, "R 1,234.56"},
        Case{"XAU", 100, "XAU 1.00"}}) {
    EXPECT_EQ(PaperMoney(core::currency_style(c.currency))(c.amount), c.text) << c.currency;
  }
  const PaperMoney shillings(core::currency_style("KES"));
  EXPECT_EQ(shillings.line("Basic pay", 0), std::nullopt);
  EXPECT_EQ(shillings.line("Final pay: salary", 600'000), "Final pay: salary: KSh 6,000.00");
  EXPECT_EQ(shillings.line("Recovery", -100), "Recovery: -KSh 1.00");
}

}  // namespace
}  // namespace tavoro::db

/*
 * Checks the journal entry and VAT rows that issuing an invoice produces, by creating invoices
 * through the sales fixture and reading the posted rows back as text. The cases cover one or more
 * VAT classes, lines spread over branches, and books that have no VAT output account. Amounts are
 * written out in full, so a change in rounding, in the order of lines or in the memo rules makes a
 * case fail.
 */
#include "db/sales/invoices/post_invoice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/sales/documents/document_ids.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::SalesTest;

class PostInvoiceTest : public SalesTest {
 public:
  // Rate and class are given separately because a zero rate does not settle the class: zero-rated
  // and exempt lines both carry 0.
  static core::Json classed(std::int64_t unit_price, std::int64_t rate_bps,
                            std::string_view tax_class) {
    core::Json json = line(unit_price, rate_bps);
    json["taxClass"] = tax_class;
    return json;
  }

  // 2.5 x 1,999 less 98: net 4,900, VAT 784 at 1,600.
  static core::Json discounted_line() {
    // The product is 4,997.5, so the net of 4,900 also depends on rounding to whole units.
    core::Json json = line(1'999, 1'600, 2.5);
    json["discount"] = 98;
    return json;
  }
};

TEST_F(PostInvoiceTest, PostsReceivablesRevenueAndVatByClassAndBranch) {
  struct Case {
    const char* name;
    core::Json lines;
    const char* journal;  // code amount memo contact branch, line by line
    const char* vat;      // class rate net vat
  };
  // Standard nets of 4,900 and 1,000 give 5,900, with VAT of 784 and 160 giving 944, and 6,844
  // owed. Adding 500 zero-rated puts labels on the revenue lines but not on the single VAT line,
  // which is labelled once a second class has VAT. Two exempt lines merge into one credit and post
  // no VAT line, yet they keep a row in the analysis.
  const std::vector<Case> cases = {
      {"two standard lines",
       {discounted_line(), line(1'000)},
       "1100 6844 - contact -; 4000 -5900 - - -; 2100 -944 - - -",
       "standard 1600 5900 944"},
      {"and a zero-rated line",
       {discounted_line(), line(1'000), classed(500, 0, "zero_rated")},
       "1100 7344 - contact -; 4000 -5900 Standard-rated - -; 4000 -500 Zero-rated - -; "
       "2100 -944 - - -",
       "standard 1600 5900 944; zero_rated 0 500 0"},
      {"two classes with VAT",
       {line(1'000), classed(1'000, 800, "reduced")},
       "1100 2240 - contact -; 4000 -1000 Standard-rated - -; 4000 -1000 Reduced rate - -; "
       "2100 -160 VAT Standard-rated - -; 2100 -80 VAT Reduced rate - -",
       "standard 1600 1000 160; reduced 800 1000 80"},
      {"all exempt",
       {classed(1'000, 0, "exempt"), classed(500, 0, "exempt")},
       "1100 1500 - contact -; 4000 -1500 - - -",
       "exempt 0 1500 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The input does not ask for a draft, so the invoice is issued on creation and already has an
    // entry.
    const core::Json invoice = created(invoice_input(c.lines));
    ASSERT_TRUE(invoice["entryId"].is_string());
    const std::string entry = invoice["entryId"];
    EXPECT_EQ(entry_lines(entry), c.journal);
    EXPECT_EQ(entry_vat(entry), c.vat);
  }
  // The cases post into the same books, so the lowest seq is the first case's entry and carries
  // the first number.
  EXPECT_EQ(rows_text("SELECT memo,source,source_ref FROM entries ORDER BY seq LIMIT 1"),
            "Invoice INV-0001 \xE2\x80\x94 Example Traders invoice INV-0001");
}

TEST_F(PostInvoiceTest, GroupsLinesByBranchInBranchOrder) {
  const std::string a = branch("A");
  const std::string b = branch("B");
  core::Json on_b = line(1'000);
  on_b["dims"] = {{"branch", b}};
  core::Json on_a = line(2'000, 0);
  on_a["dims"] = {{"branch", a}};
  // The line on B goes in first, so finding A first in the entry proves the sorting.
  const core::Json invoice = created(invoice_input({on_b, on_a}));
  // Revenue memos follow the whole invoice, which has two classes with revenue.
  EXPECT_EQ(entry_lines(invoice["entryId"].get<std::string>()),
            "1100 2000 - contact A; 4000 -2000 No VAT - A; "
            "1100 1160 - contact B; 4000 -1000 Standard-rated - B; 2100 -160 - - B");
  // The receivables of the entry by branch, as payments will split over them.
  const std::string entry = invoice["entryId"];
  const auto debits = receivable_pieces(books(), entry, EntrySide::Debit);
  ASSERT_TRUE(debits);
  std::vector<DimsAmount> sorted = *debits;
  // Sorting by amount frees the check from the order in which the pieces come back; 2,000 and
  // 1,160 differ, so the result is definite.
  std::sort(sorted.begin(), sorted.end(),
            [](const DimsAmount& x, const DimsAmount& y) { return x.amount > y.amount; });
  const std::vector<DimsAmount> expected = {{core::Dims{a, std::nullopt, std::nullopt}, 2'000},
                                            {core::Dims{b, std::nullopt, std::nullopt}, 1'160}};
  EXPECT_EQ(sorted, expected);
  // Nothing has been paid or credited yet, so the receivables have no credit side.
  EXPECT_TRUE(receivable_pieces(books(), entry, EntrySide::Credit)->empty());
}

// A missing VAT output account stops an invoice that has VAT, and stops it whole: no invoice and
// no contact remain. An invoice without VAT is issued in the same books.
TEST_F(PostInvoiceTest, VatNeedsAVatOutputAccountAndNothingElseDoes) {
  // Clearing the role leaves the account in place but hides it from the lookup by role.
  ASSERT_TRUE(sql_execute(db(), "UPDATE accounts SET role=NULL WHERE role='vatOutput'"));
  EXPECT_EQ(error_of(invoice_input({line(1'000)})),
            "The required account is missing. Check your chart of accounts.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 0);
  EXPECT_EQ(created(invoice_input({line(1'000, 0)}))["status"], "issued");
}

}  // namespace
}  // namespace tavoro::db

/*
 * Posts purchases inside real write transactions and compares what the book then holds with short
 * expected texts. The fixture's helpers build the header and the taxes, and each case supplies its
 * drafts. No stock lines are passed, so the cases exercise drafts, VAT, payables and the refusal
 * of small totals. The last test asks for the goods-received account in two separate writes.
 */
#include "db/purchases/bills/post_bill.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/testing/bill_issue_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::BillIssueTest;

class PostBillTest : public BillIssueTest {
 public:
  // The transaction body can return only a status, so the id leaves through the captured variable.
  // An error from the posting ends the write and is handed on, which lets a test read its message.
  core::Result<std::string> post(const PurchasePosting& posting,
                                 const std::vector<JournalLineDraft>& journal,
                                 const std::vector<LineTax>& taxes) {
    std::string entry_id;
    const WriteBody body = [&](BooksContext& inner) -> core::Status {
      entry_id = TAVORO_TRY(post_bill_lines(inner, posting, {}, journal, taxes));
      return {};
    };
    TAVORO_TRY(write_transaction(books(), body));
    return entry_id;
  }

  // `with_detail` chooses between payables per dims group with a bill source, and a single
  // payables line with a quick source.
  PurchasePosting posting(bool with_detail) {
    PurchasePosting header;
    header.date = "2024-02-01";
    header.memo = "Bill BILL-0001";
    header.payables_account_id = account("2000");
    header.contact_id = supplier();
    if (with_detail) header.detail = PostingDetail{"BILL-0001", {}, core::EntrySource::Bill};
    return header;
  }

  // The rate follows from the VAT: 1,600 basis points when there is some, as in 160 on 1,000, and
  // 0 otherwise.
  static LineTax tax(core::Amount net, core::Amount vat, core::TaxClass tax_class,
                     core::Dims dims = {}) {
    return LineTax{net, vat, vat == 0 ? 0 : 1'600, tax_class, std::move(dims)};
  }
};

TEST_F(PostBillTest, DebitsLinesAndVatThenCreditsPayablesByDimsInKeyOrder) {
  // B is made first, so its id, and its group key, sort before A's.
  const core::Dims on_b{branch("B"), std::nullopt, std::nullopt};
  const core::Dims on_a{branch("A"), std::nullopt, std::nullopt};
  // Lines without a branch take the default, B, from the entry writer; their
  // group keys were formed before, by the project alone.
  const core::Dims on_p{std::nullopt, std::nullopt, dimension("project", "P")};
  // In the expected texts a dash stands for an absent value: "6000 1000 Paper - A" has a memo and
  // a branch but no contact.
  struct Case {
    const char* name;
    bool detail;
    std::vector<JournalLineDraft> journal;
    std::vector<LineTax> taxes;
    const char* lines;   // code amount memo contact branch, line by line
    const char* vat;     // kind class rate net vat
    const char* source;  // source and source reference
  };
  // In the first case A owes 1,000 + 160 = 1,160 and B 2,000, B's key coming first. In the second
  // the project group owes 300 + 48 = 348 and precedes the 580 without a project, because a quoted
  // id sorts before null; the two standard taxes read back as one VAT row of 800 and 128. In the
  // third the payables line has empty dims, so it shows the default branch B.
  const std::vector<Case> cases = {
      {"two branches, line order kept, payables by key",
       true,
       {{account("6000"), "Paper", 1'000, on_a}, {account("6100"), "Rent", 2'000, on_b}},
       {tax(1'000, 160, core::TaxClass::Standard, on_a),
        tax(2'000, 0, core::TaxClass::Exempt, on_b)},
       "6000 1000 Paper - A; 6100 2000 Rent - B; 1150 160 VAT Standard-rated - A; "
       "2000 -2000 - contact B; 2000 -1160 - contact A",
       "purchase standard 1600 1000 160; purchase exempt 0 2000 0",
       "bill BILL-0001"},
      {"a group without a project comes after one with a project",
       true,
       {{account("6000"), "Paper", 500, {}}, {account("6000"), "Ink", 300, on_p}},
       {tax(500, 80, core::TaxClass::Standard), tax(300, 48, core::TaxClass::Standard, on_p)},
       "6000 500 Paper - B; 6000 300 Ink - B; 1150 80 VAT Standard-rated - B; "
       "1150 48 VAT Standard-rated - B; 2000 -348 - contact B; 2000 -580 - contact B",
       "purchase standard 1600 800 128",
       "bill BILL-0001"},
      {"a zero draft is left out; without detail one payables line",
       false,
       {{account("6000"), "Paper", 1'000, on_a}, {account("6100"), "Nothing", 0, on_b}},
       {tax(1'000, 160, core::TaxClass::Standard, on_a), tax(0, 0, core::TaxClass::NonVat)},
       "6000 1000 Paper - A; 1150 160 VAT Standard-rated - A; 2000 -1160 - contact B",
       "purchase standard 1600 1000 160",
       "quick -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entry = post(posting(c.detail), c.journal, c.taxes);
    // ASSERT, because the lines below dereference the entry; a failure here ends the whole test,
    // later cases included.
    ASSERT_TRUE(entry) << entry.error().message;
    EXPECT_EQ(entry_lines(*entry), c.lines);
    EXPECT_EQ(entry_vat(*entry), c.vat);
    EXPECT_EQ(rows_text("SELECT source AS a,source_ref AS b FROM entries WHERE id=?", {*entry}),
              c.source);
  }
}

// The first journal sums to 0 and the second to -500 + 499 = -1, both below the minimum of 1. The
// message is compared so that another failure cannot pass for this refusal.
TEST_F(PostBillTest, ATotalBelowOneIsRefusedWithNothingPosted) {
  const std::vector<std::vector<JournalLineDraft>> journals = {
      {{account("6000"), "Nothing", 0, {}}},
      {{account("6000"), "Refund", -500, {}}, {account("6100"), "Rent", 499, {}}},
  };
  for (const auto& journal : journals) {
    const auto entry = post(posting(true), journal, {tax(0, 0, core::TaxClass::NonVat)});
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error().message, kPurchaseTotalTooSmall);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
}

// The first pass inserts the account and commits; the second has to find that row and answer the
// same id.
TEST_F(PostBillTest, AccountTwoThousandNinetyFiveIsMadeOnceWhenFirstAskedFor) {
  for (int i = 0; i < 2; ++i) {
    const WriteBody body = [](BooksContext& inner) -> core::Status {
      const std::string id = TAVORO_TRY(received_not_billed_account(inner));
      // EXPECT, since ASSERT's plain return does not fit a lambda that returns a status.
      EXPECT_EQ(id, kReceivedNotBilledAccountId);
      return {};
    };
    ASSERT_TRUE(write_transaction(books(), body));
  }
  EXPECT_EQ(rows_text("SELECT code AS a,name AS b,type AS c FROM accounts WHERE id=?",
                      {std::string(kReceivedNotBilledAccountId)}),
            "2095 Goods received, not billed liability");
}

}  // namespace
}  // namespace tavoro::db

/*
 * Tests the VAT analysis against a real book: rows go in through a write transaction and are read
 * back as either kind. The override tests look at the audit log that record_vat_override leaves,
 * and the refusal test needs no book.
 */
#include "db/books/money/vat_lines.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using core::CheckedVat;
using core::TaxClass;

class VatLinesTest : public test_support::BooksTest {
 protected:
  // Leaves a minimal entry "e" for the VAT and audit rows to name, with lines of 5 and -5 that
  // balance. The base set-up comes first because the inserts go through its database.
  void SetUp() override {
    BooksTest::SetUp();
    ASSERT_TRUE(sql_execute_batch(
        db(),
        "INSERT INTO accounts(id,code,name,type) VALUES "
        "('a','1','A','asset'),('b','2','B','asset');"
        "INSERT INTO entries(id,seq,date,memo,source,claim_id,created_at,prev_hash,hash) VALUES "
        "('e','1','2024-01-01','m','quick','c','t','p','h');"
        "INSERT INTO entry_lines(entry_id,line_no,account_id,amount) VALUES "
        "('e',1,'a',5),('e',2,'b',-5);"));
  }
  Status in_write(const WriteBody& body) { return write_transaction(*ctx, body); }
};

TEST_F(VatLinesTest, RowsAreGroupedByClassAndEmptyClassesLeftOut) {
  // Each row is net, VAT, rate, class. The exempt pair sums to zero and disappears, while the
  // zero-rated row stays because its net of 2'000 is not zero.
  const std::vector<CheckedVat> rows{{10'000, 1'600, 1600, TaxClass::Standard},
                                     {5'000, 700, 1400, TaxClass::Standard},
                                     {300, 0, 0, TaxClass::Exempt},
                                     {-300, 0, 0, TaxClass::Exempt},
                                     {2'000, 0, 0, TaxClass::ZeroRated}};
  ASSERT_TRUE(in_write(
      [&](BooksContext& books) { return insert_entry_vat(books, "e", VatKind::Purchase, rows); }));
  const auto read = entry_vat_signed_rows(*ctx, "e", VatKind::Purchase);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (std::vector<CheckedVat>{{15'000, 2'300, 1600, TaxClass::Standard},
                                            {2'000, 0, 0, TaxClass::ZeroRated}}));
  // Nothing new is written here; the same purchase rows are read as sales, which flips their
  // signs.
  const auto as_sale = entry_vat_signed_rows(*ctx, "e", VatKind::Sale);
  ASSERT_TRUE(as_sale);
  EXPECT_EQ(as_sale->front().net, -15'000);
}

TEST_F(VatLinesTest, AnOverrideIsAuditedOnlyWhenTheFixedVatDiffers) {
  // The fixed VAT equals the computed one: 11'600 × 1'600 / 11'600 = 1'600, so the first call must
  // log nothing.
  core::VatIncluded vat{TaxClass::Standard, 1600, 1'600, "  receipt says so "};
  ASSERT_TRUE(in_write([&](BooksContext& books) {
    return record_vat_override(books, "e", -11'600, vat, 1600, -1'600);
  }));
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='vat.override'"), 0);
  ASSERT_TRUE(in_write([&](BooksContext& books) {
    // One minor unit of difference is enough for a record.
    return record_vat_override(books, "e", -11'600, vat, 1600, -1'601);
  }));
  const auto detail =
      query_scalar(db(), "SELECT detail FROM audit_log WHERE action='vat.override'");
  ASSERT_TRUE(detail);
  const core::Json json = core::parse_json(std::get<std::string>(*detail));
  EXPECT_EQ(json["workedOut"], 1'600);
  EXPECT_EQ(json["used"], 1'601);
  // The spaces around the given reason are trimmed before it is logged.
  EXPECT_EQ(json["reason"], "receipt says so");
}

TEST(VatRefusals, ReceivablesAreMatchedNotRecorded) {
  EXPECT_TRUE(refuse_receivables_account(std::nullopt));
  EXPECT_TRUE(refuse_receivables_account(core::AccountRole::Bank));
  EXPECT_EQ(refuse_receivables_account(core::AccountRole::Receivables).error().message,
            "Use invoice matching for receivables. Record or match the invoice payment instead.");
}

}  // namespace
}  // namespace tavoro::db

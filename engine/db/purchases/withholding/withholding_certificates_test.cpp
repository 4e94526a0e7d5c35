/*
 * Stores a customer's VAT certificate straight through SQL and checks that the database itself,
 * not the code above it, refuses changes to it. The certificate number is the one column the test
 * sees change.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

class WithholdingCertificatesTest : public test_support::SalesTest {};

// A certificate keeps its facts for good; only its number, set once filed,
// may change.
TEST_F(WithholdingCertificatesTest, OnlyTheCertificateNumberEverChanges) {
  // A real invoice supplies the entry, contact and invoice ids that the certificate row refers to.
  const core::Json invoice = created(invoice_input(core::Json::array({line(116'000)})));
  ASSERT_TRUE(invoice.contains("entryId")) << invoice.dump();
  const std::string entry = invoice["entryId"].get<std::string>();
  const std::string contact = invoice["contactId"].get<std::string>();
  const std::string invoice_id = invoice["id"].get<std::string>();
  // Leaves the bill and the invoice open, as they are what the two inserts vary. The fixed figures
  // agree with each other: 200 basis points of 100,000 is 2,000.
  const auto insert = [&](std::string_view id, SqlValue bill, SqlValue invoice_ref) {
    return sql_execute(db(),
                       "INSERT INTO withholding_certificates(id,contact_id,supplier_pin,"
                       "supplier_name,date,code,kind,taxable,amount,rate_bps,entry_id,bill_id,"
                       "invoice_id) VALUES(?,?,'','Example Traders','2024-02-01','vat',"
                       "'customer_vat',100000,2000,200,?,?,?)",
                       {std::string(id), contact, entry, std::move(bill), std::move(invoice_ref)});
  };
  ASSERT_TRUE(insert("c-1", SqlValue{}, invoice_id));
  // Neither a bill nor an invoice: the row must say whose withholding it is.
  EXPECT_EQ(insert("c-2", SqlValue{}, SqlValue{}).error().code, "CONSTRAINT");

  ASSERT_TRUE(sql_execute(
      db(), "UPDATE withholding_certificates SET certificate_number='KRA-1' WHERE id='c-1'"));
  // Tries an amount, a note that was still unset and a delete, so filling an empty column is
  // refused just like changing a full one.
  for (std::string_view sql : {"UPDATE withholding_certificates SET amount=1 WHERE id='c-1'",
                               "UPDATE withholding_certificates SET note='x' WHERE id='c-1'",
                               "DELETE FROM withholding_certificates WHERE id='c-1'"}) {
    const auto changed = sql_execute(db(), sql);
    ASSERT_FALSE(changed) << sql;
    EXPECT_EQ(changed.error().code, "RECORD_KEPT") << sql;
  }
  // The single row also shows that c-2 was not stored. The expected text has the amount before the
  // number, although the SELECT names them the other way round.
  EXPECT_EQ(rows_text("SELECT certificate_number,amount FROM withholding_certificates"),
            "2000 KRA-1");
}

}  // namespace
}  // namespace tavoro::db

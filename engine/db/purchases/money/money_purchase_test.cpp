#include "db/purchases/money/money_purchase.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Money out recorded through recordMoney that becomes a bill.
class MoneyPurchaseTest : public test_support::PurchaseTest {
 public:
  // A recordMoney argument: money out of the account of that code to rent,
  // dated 2024-02-10.
  Json money_out(std::string_view code, std::int64_t amount) {
    return {{"direction", "out"},
            {"amount", amount},
            {"moneyAccountId", account(code)},
            {"categoryAccountId", account("6100")},
            {"date", "2024-02-10"}};
  }

  core::Result<Json> record(const Json& input) {
    return dispatch(books(), "recordMoney", std::vector<Json>{input});
  }

  Json recorded(const Json& input) {
    const auto entry = record(input);
    EXPECT_TRUE(entry) << entry.error().message;
    return entry ? *entry : Json();
  }

  std::string refusal(const Json& input) {
    const auto entry = record(input);
    return entry ? "recorded" : entry.error().message;
  }

  // The one bill made from money, read through getBill.
  Json money_bill() {
    const std::string id = rows_text("SELECT id FROM bills WHERE source='money'");
    EXPECT_FALSE(id.empty() || id.find(';') != std::string::npos) << id;
    return bill(id);
  }

  // Everything a refused record must leave untouched, counted.
  std::string written() {
    return rows_text(
        "SELECT (SELECT count(*) FROM bills) AS b,(SELECT count(*) FROM entries) AS e,"
        "(SELECT count(*) FROM supplier_payments) AS p,"
        "(SELECT count(*) FROM purchase_evidence) AS v,"
        "(SELECT count(*) FROM contacts) AS c,"
        "(SELECT count(*) FROM attachments WHERE entry_id IS NOT NULL) AS f");
  }
};

TEST_F(MoneyPurchaseTest, OwedOnPayablesIsAnOpenBillAnsweredByItsEntry) {
  Json input = money_out("2000", 1'160);
  input["vat"] = {{"class", "standard"}, {"rateBps", 1'600}};
  input["memo"] = "Printer toner";
  const Json entry = recorded(input);

  const Json bill = money_bill();
  EXPECT_EQ(bill["source"], "money");
  EXPECT_EQ(bill["status"], "open");
  EXPECT_EQ(bill["amountPaid"], 0);
  EXPECT_EQ(bill["subtotal"], 1'000);
  EXPECT_EQ(bill["tax"], 160);
  EXPECT_EQ(bill["entryId"], entry["id"]);
  EXPECT_EQ(bill["input"]["notes"], "Printer toner");
  const Json& line = bill["input"]["lines"][0];
  EXPECT_EQ(line["description"], "Printer toner");
  EXPECT_EQ(line["unitPrice"], 1'160);
  EXPECT_EQ(line["priceIncludesVat"], true);
  // Neither a contact nor evidence: the supplier named Supplier, made once.
  EXPECT_EQ(rows_text("SELECT name FROM contacts WHERE id=?",
                      {bill["input"]["contactId"].get<std::string>()}),
            "Supplier");
  recorded(money_out("2000", 500));
  EXPECT_EQ(rows_text("SELECT count(*) FROM contacts WHERE name='Supplier'"), "1");
  EXPECT_EQ(rows_text("SELECT count(*) FROM supplier_payments"), "0");
}

TEST_F(MoneyPurchaseTest, EvidenceNamesTheSupplierAndIsKeptTidy) {
  Json input = money_out("2000", 2'000);
  input["evidence"] = {{"supplierName", "Duka Ltd"},
                       {"supplierTaxId", " p05 1234 567x "},
                       {"invoiceRef", " INV-9 "}};
  const Json entry = recorded(input);
  const Json bill = money_bill();
  EXPECT_EQ(rows_text("SELECT name FROM contacts WHERE id=?",
                      {bill["input"]["contactId"].get<std::string>()}),
            "Duka Ltd");
  // The supplier's number is kept as written; the evidence trims it.
  EXPECT_EQ(bill["input"]["supplierNumber"], " INV-9 ");
  EXPECT_EQ(rows_text("SELECT supplier_name,supplier_tax_id,invoice_ref,invoice_date "
                      "FROM purchase_evidence WHERE entry_id=?",
                      {entry["id"].get<std::string>()}),
            "2024-02-10 INV-9 Duka Ltd P051234567X");

  // A blank tax id and reference store nothing; a named contact wins over the
  // evidence's name.
  const std::string acme = contact("Acme");
  input["contactId"] = acme;
  input["evidence"] = {{"supplierName", "Duka Ltd"}, {"supplierTaxId", " \t "}, {"invoiceRef", ""}};
  const Json second = recorded(input);
  EXPECT_EQ(rows_text("SELECT supplier_name,supplier_tax_id,invoice_ref FROM purchase_evidence "
                      "WHERE entry_id=?",
                      {second["id"].get<std::string>()}),
            "- Acme -");
}

TEST_F(MoneyPurchaseTest, FilesMoveOntoTheBillEntry) {
  exec(
      "INSERT INTO attachments(id,entry_id,mime,bytes,created_at) VALUES"
      "('r1',NULL,'image/png',x'89','t'),('r2',NULL,'image/png',x'89','t')");
  Json input = money_out("2000", 800);
  input["attachmentIds"] = {"r1", "r2"};
  const Json entry = recorded(input);
  EXPECT_EQ(rows_text("SELECT id FROM attachments WHERE entry_id=? ORDER BY id",
                      {entry["id"].get<std::string>()}),
            "r1; r2");
  EXPECT_EQ(money_bill()["input"]["attachmentId"], "r1");
}

TEST_F(MoneyPurchaseTest, RefusalsLeaveNothing) {
  exec(
      "INSERT INTO attachments(id,entry_id,mime,bytes,created_at) VALUES"
      "('free',NULL,'image/png',x'89','t')");
  Json held = money_out("2000", 300);
  held["attachmentIds"] = {"free"};
  recorded(held);
  const std::string before = written();

  struct Case {
    std::string name;
    Json input;
    std::string message;
  };
  Json elsewhere = money_out("2000", 1'160);
  elsewhere["evidence"] = {{"supplierName", "New Duka"}};
  elsewhere["attachmentIds"] = {"free"};
  Json missing = money_out("2000", 1'160);
  missing["attachmentIds"] = {"nope"};
  Json stated = money_out("2000", 1'160);
  stated["vat"] = {{"class", "standard"}, {"rateBps", 1'600}, {"vat", 150}};
  Json income = money_out("2000", 1'160);
  income["categoryAccountId"] = account("4000");
  const std::vector<Case> cases = {
      {"a receipt attached elsewhere", elsewhere,
       "This receipt is already attached to another transaction"},
      {"an unknown receipt", missing, "Attachment not found"},
      {"a stated VAT without its reason", stated, "Explain the VAT override"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.input), c.message) << c.name;
    EXPECT_EQ(written(), before) << c.name;
  }
  // The bill's own checks refuse a category bills cannot post to.
  EXPECT_NE(refusal(income), "recorded");
  EXPECT_EQ(written(), before);
}

TEST_F(MoneyPurchaseTest, TheSupplierTaxIdKeepsNoSpaceAndNoLowerCase) {
  EXPECT_EQ(normalized_supplier_tax_id(" p05 1234\t567x \r\n"), "P051234567X");
  EXPECT_EQ(normalized_supplier_tax_id("  "), std::nullopt);
  EXPECT_EQ(normalized_supplier_tax_id("A0-9"), "A0-9");
}

}  // namespace
}  // namespace tavoro::db

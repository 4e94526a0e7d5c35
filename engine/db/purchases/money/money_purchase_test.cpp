/*
 * Drives recordMoney and recategorize through dispatch and checks the rows they leave in bills,
 * entries, payments, evidence, contacts and attachments. The first fixture builds inputs for money
 * out and reads the resulting bill back; the second adds recategorize and a bank statement line.
 * Account 2000 is payables and 1020 the bank, which decides whether a test expects an open bill or
 * a paid one. Refusal tests compare a text of row counts taken before and after the call. One test
 * calls the tax id function directly.
 */
#include "db/purchases/money/money_purchase.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/money/testing/journal_rows.hpp"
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
    // Carries no contact, evidence, memo or VAT; a test adds what it needs. From 2000 this is
    // already a purchase, while from 1020 it needs evidence to become one.
    return {{"direction", "out"},
            {"amount", amount},
            {"moneyAccountId", account(code)},
            {"categoryAccountId", account("6100")},
            {"date", "2024-02-10"}};
  }

  core::Result<Json> record(const Json& input) {
    return dispatch(books(), "recordMoney", std::vector<Json>{input});
  }

  // The expectation is not fatal, so after a failure the test goes on with a null Json. The error
  // is read only on failure, because gtest evaluates the streamed message only then.
  Json recorded(const Json& input) {
    const auto entry = record(input);
    EXPECT_TRUE(entry) << entry.error().message;
    return entry ? *entry : Json();
  }

  // Success gives the word "recorded", so an expected refusal that goes through shows up as a
  // plain text mismatch.
  std::string refusal(const Json& input) {
    const auto entry = record(input);
    return entry ? "recorded" : entry.error().message;
  }

  // The one bill made from money, read through getBill.
  Json money_bill() {
    // Rows are joined with a semicolon, so finding one in the text means more than one money bill
    // exists. Call this only while there is a single one.
    const std::string id = rows_text("SELECT id FROM bills WHERE source='money'");
    EXPECT_FALSE(id.empty() || id.find(';') != std::string::npos) << id;
    return bill(id);
  }

  // Everything a refused record must leave untouched, counted.
  std::string written() {
    // Attachments are counted only when they hang on an entry: a refused record adds no attachment
    // row, but it could wrongly claim a free one.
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
  // 1600 basis points are 16%, and the amount is gross: 1160 × 10000 / 11600 = 1000 net, leaving
  // 160 VAT.
  input["vat"] = {{"class", "standard"}, {"rateBps", 1'600}};
  input["memo"] = "Printer toner";
  const Json entry = recorded(input);

  const Json bill = money_bill();
  EXPECT_EQ(bill["source"], "money");
  EXPECT_EQ(bill["status"], "open");
  EXPECT_EQ(bill["amountPaid"], 0);
  EXPECT_EQ(bill["subtotal"], 1'000);
  EXPECT_EQ(bill["tax"], 160);
  // Nothing is paid on this path, so the answer is the bill's own entry.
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
  // The second purchase names no supplier either, and must find the contact made by the first
  // instead of adding another.
  recorded(money_out("2000", 500));
  EXPECT_EQ(rows_text("SELECT count(*) FROM contacts WHERE name='Supplier'"), "1");
  EXPECT_EQ(rows_text("SELECT count(*) FROM supplier_payments"), "0");
}

TEST_F(MoneyPurchaseTest, PaidFromTheBankIsAPaidBillAnsweredByThePayment) {
  // From a money account, only the evidence makes it a purchase.
  Json input = money_out("1020", 1'160);
  input["vat"] = {{"class", "standard"}, {"rateBps", 1'600}};
  input["reference"] = "TRF-7";
  input["evidence"] = {{"supplierName", "Duka Ltd"}};
  const Json entry = recorded(input);

  const Json bill = money_bill();
  EXPECT_EQ(bill["source"], "money");
  EXPECT_EQ(bill["status"], "paid");
  EXPECT_EQ(bill["amountPaid"], 1'160);
  EXPECT_EQ(bill["subtotal"], 1'000);
  EXPECT_EQ(bill["tax"], 160);
  EXPECT_EQ(bill["input"]["lines"][0]["description"], "Purchase");
  EXPECT_EQ(rows_text("SELECT amount,entry_id,money_account_id,reference FROM supplier_payments"),
            "1160 " + entry["id"].get<std::string>() + " " + account("1020") + " TRF-7");
  // Two entries exist here, one for the bill and one for the payment, and the caller gets the
  // payment's.
  EXPECT_NE(entry["id"], bill["entryId"]);
  // Amount then code: the payment settles payables out of the bank; the VAT sits
  // on the bill.
  EXPECT_EQ(rows_text("SELECT a.code,l.amount FROM entry_lines l JOIN accounts a "
                      "ON a.id=l.account_id WHERE l.entry_id=? ORDER BY l.line_no",
                      {entry["id"].get<std::string>()}),
            "1160 2000; -1160 1020");
  // The bill's entry balances: 160 VAT plus 1000 expense against -1160 on payables. The payment's
  // 1160 on 2000 then brings payables back to zero.
  EXPECT_EQ(rows_text("SELECT a.code,l.amount FROM entry_lines l JOIN accounts a "
                      "ON a.id=l.account_id WHERE l.entry_id=? ORDER BY a.code",
                      {bill["entryId"].get<std::string>()}),
            "160 1300; -1160 2000; 1000 6100");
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
  // The text lists columns by name, not in the order selected: invoice_date, invoice_ref,
  // supplier_name, supplier_tax_id. A null prints as a dash.
  EXPECT_EQ(rows_text("SELECT supplier_name,supplier_tax_id,invoice_ref,invoice_date "
                      "FROM purchase_evidence WHERE entry_id=?",
                      {entry["id"].get<std::string>()}),
            "2024-02-10 INV-9 Duka Ltd P051234567X");

  // A blank tax id and reference store nothing; a named contact wins over the
  // evidence's name.
  const std::string acme = contact("Acme");
  input["contactId"] = acme;
  // The tax id is only white space and the reference is empty, so both must be stored as null, not
  // as empty text.
  input["evidence"] = {{"supplierName", "Duka Ltd"}, {"supplierTaxId", " \t "}, {"invoiceRef", ""}};
  // Two money bills now exist, so money_bill no longer works and the evidence is looked up by the
  // returned entry instead.
  const Json second = recorded(input);
  EXPECT_EQ(rows_text("SELECT supplier_name,supplier_tax_id,invoice_ref FROM purchase_evidence "
                      "WHERE entry_id=?",
                      {second["id"].get<std::string>()}),
            "- Acme -");
}

TEST_F(MoneyPurchaseTest, FilesMoveOntoTheBillEntry) {
  // A NULL entry_id makes both files free to attach.
  exec(
      "INSERT INTO attachments(id,entry_id,mime,bytes,created_at) VALUES"
      "('r1',NULL,'image/png',x'89','t'),('r2',NULL,'image/png',x'89','t')");
  Json input = money_out("2000", 800);
  input["attachmentIds"] = {"r1", "r2"};
  const Json entry = recorded(input);
  EXPECT_EQ(rows_text("SELECT id FROM attachments WHERE entry_id=? ORDER BY id",
                      {entry["id"].get<std::string>()}),
            "r1; r2");
  // The bill's input names only the first file, though both hang on its entry.
  EXPECT_EQ(money_bill()["input"]["attachmentId"], "r1");
}

TEST_F(MoneyPurchaseTest, RefusalsLeaveNothing) {
  exec(
      "INSERT INTO attachments(id,entry_id,mime,bytes,created_at) VALUES"
      "('free',NULL,'image/png',x'89','t')");
  // This record succeeds and takes the file, so the baseline counts below already include one bill
  // and one attached file.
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
  // The supplier is new on purpose: the contact count shows that a refusal over the file does not
  // leave the contact behind.
  elsewhere["evidence"] = {{"supplierName", "New Duka"}};
  elsewhere["attachmentIds"] = {"free"};
  Json missing = money_out("2000", 1'160);
  missing["attachmentIds"] = {"nope"};
  Json stated = money_out("2000", 1'160);
  // The stated VAT is 150 where the rate gives 160, and no reason comes with it.
  stated["vat"] = {{"class", "standard"}, {"rateBps", 1'600}, {"vat", 150}};
  Json long_reference = money_out("2000", 1'160);
  // One byte past the limit. A purchase on payables never reaches the payment step that uses the
  // reference, so the refusal has to come from elsewhere.
  long_reference["reference"] = std::string(257, 'r');
  Json income = money_out("2000", 1'160);
  income["categoryAccountId"] = account("4000");
  const std::vector<Case> cases = {
      {"a receipt attached elsewhere", elsewhere,
       "This receipt is already attached to another transaction"},
      {"an unknown receipt", missing, "Attachment not found"},
      {"a stated VAT without its reason", stated, "Explain the VAT override"},
      {"a reference past 256 bytes", long_reference,
       "This text is too long. Shorten it and try again."},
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
  // Digits, capitals and punctuation are kept; only white space is dropped and only lower case is
  // changed.
  EXPECT_EQ(normalized_supplier_tax_id("A0-9"), "A0-9");
}

// Moving such a purchase to another category through recategorize.
class MoneyRecategoriseTest : public MoneyPurchaseTest {
 public:
  core::Result<Json> recategorize(std::string_view entry_id, std::string_view code) {
    const Json input = {{"entryId", entry_id}, {"newAccountId", account(code)}};
    return dispatch(books(), "recategorize", std::vector<Json>{input});
  }

  // Gives "moved" on success, so an unexpected move is easy to tell from a refusal message.
  std::string refused(std::string_view entry_id, std::string_view code) {
    const auto moved = recategorize(entry_id, code);
    return moved ? "moved" : moved.error().message;
  }

  // A statement line of the bank posted to the entry.
  void statement_line_on(std::string_view entry_id) {
    // The line starts with no suggested account, so one found later must come from the move. The
    // amount is fixed at -1160, which fits purchases of 1160 from the bank.
    exec(
        "INSERT OR IGNORE INTO statements(id,money_account_id,source_file_name,source_hash,"
        "period_start,period_end,currency,imported_at) SELECT 'st',id,'s.csv','h','2024-02-01',"
        "'2024-02-28','KES','t' FROM accounts WHERE code='1020';"
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,status,suggested_account_id,suggestion_source,entry_id,imported_at) "
        "SELECT 'l1','st','f1','csv',id,'2024-02-10','Duka',-1160,'posted',NULL,NULL,'" +
        std::string(entry_id) + "','t' FROM accounts WHERE code='1020'");
  }
};

TEST_F(MoneyRecategoriseTest, APurchaseOwedOnPayablesGetsAReplacementBill) {
  exec(
      "INSERT INTO attachments(id,entry_id,mime,bytes,created_at) VALUES"
      "('photo',NULL,'image/png',x'89','t')");
  Json input = money_out("2000", 1'160);
  input["vat"] = {{"class", "standard"}, {"rateBps", 1'600}};
  input["evidence"] = {{"supplierName", "Duka Ltd"}, {"supplierTaxId", "p051234567x"}};
  input["attachmentIds"] = {"photo"};
  const std::string old_entry = recorded(input)["id"];
  // Read before the move, because the replacement is also of source money and money_bill accepts
  // just one.
  const Json old_bill = money_bill();
  statement_line_on(old_entry);

  const auto moved = recategorize(old_entry, "6200");
  ASSERT_TRUE(moved) << moved.error().message;
  // The replacement points back at the bill it replaces through replaces_id, which is how the
  // tests find it.
  const std::string replacement_id =
      rows_text("SELECT id FROM bills WHERE replaces_id=?", {old_bill["id"].get<std::string>()});
  const Json replacement = bill(replacement_id);
  // The bill's own entry was moved: the replacement's entry stands for it.
  EXPECT_EQ((*moved)["id"], replacement["entryId"]);
  EXPECT_EQ(bill(old_bill["id"].get<std::string>())["status"], "void");
  EXPECT_EQ(
      rows_text("SELECT void_reason FROM bills WHERE id=?", {old_bill["id"].get<std::string>()}),
      "Recategorised from Money");
  EXPECT_EQ(replacement["source"], "money");
  EXPECT_EQ(replacement["status"], "open");
  EXPECT_EQ(replacement["input"]["lines"][0]["accountId"], account("6200"));
  // The VAT survives the move: only the line's account changes, and 1160 still holds 160 of tax.
  EXPECT_EQ(replacement["tax"], 160);

  const std::string new_entry = replacement["entryId"];
  EXPECT_EQ(
      rows_text("SELECT supplier_tax_id FROM purchase_evidence WHERE entry_id=?", {new_entry}),
      "P051234567X");
  // The evidence is moved, not copied, so the old entry must have none left.
  EXPECT_EQ(rows_text("SELECT count(*) FROM purchase_evidence WHERE entry_id=?", {old_entry}), "0");
  EXPECT_EQ(rows_text("SELECT id FROM attachments WHERE entry_id=?", {new_entry}), "photo");
  // The statement line learns the new category as the user's own choice.
  EXPECT_EQ(rows_text("SELECT suggested_account_id,suggestion_source FROM statement_lines"),
            account("6200") + " user");
  const Json detail = core::parse_json(
      rows_text("SELECT detail FROM audit_log WHERE action='entry.recategorise' ORDER "
                "BY rowid DESC LIMIT 1"));
  EXPECT_EQ(detail["billId"], old_bill["id"]);
  EXPECT_EQ(detail["replacementId"], replacement_id);
  // The audit row stores the entry the caller passed in, which here is the old bill's own entry,
  // as no payment was made.
  EXPECT_EQ(detail["paymentEntryId"], old_entry);
  EXPECT_EQ(detail["accountId"], account("6200"));

  // The old entry is reversed and cannot be moved again, even to another category. The new entry
  // can be, but not to the category it already has.
  EXPECT_EQ(refused(old_entry, "6100"), "This entry has already been reversed");
  EXPECT_EQ(refused(new_entry, "6200"), "The transaction is already in that category");
}

TEST_F(MoneyRecategoriseTest, OnlyABillFromMoneyIsRewrittenThisWay) {
  // This bill is drafted and issued directly, not through recordMoney, so it does not have source
  // money and the move must be refused.
  const Json drafted = created(bill_input(contact("Acme"), Json::array({line(1'000)})));
  const auto issued =
      dispatch(books(), "issueBill", std::vector<Json>{drafted["id"], Json(nullptr)});
  ASSERT_TRUE(issued) << issued.error().message;
  const std::string before = written();
  EXPECT_EQ(refused((*issued)["entryId"].get<std::string>(), "6200"),
            "Replace the bill to change this purchase");
  EXPECT_EQ(written(), before);
}

TEST_F(MoneyRecategoriseTest, APaidPurchaseMovesItsPaymentOntoTheReplacement) {
  exec(
      "INSERT INTO attachments(id,entry_id,mime,bytes,created_at) VALUES"
      "('photo',NULL,'image/png',x'89','t')");
  Json input = money_out("1020", 1'160);
  input["vat"] = {{"class", "standard"}, {"rateBps", 1'600}};
  input["evidence"] = {{"supplierName", "Duka Ltd"}, {"invoiceRef", "INV-1"}};
  input["attachmentIds"] = {"photo"};
  // Paid from the bank, so this is the payment's entry and not the bill's.
  const std::string payment_entry = recorded(input)["id"];
  const Json first = money_bill();
  statement_line_on(payment_entry);

  // The payment's entry stays and still answers for the money.
  const auto moved = recategorize(payment_entry, "6200");
  ASSERT_TRUE(moved) << moved.error().message;
  // Unlike a purchase on payables, the answer is the entry that was passed in, because the money
  // itself did not move.
  EXPECT_EQ((*moved)["id"], payment_entry);
  const std::string second_id =
      rows_text("SELECT id FROM bills WHERE replaces_id=?", {first["id"].get<std::string>()});
  const Json second = bill(second_id);
  EXPECT_EQ(bill(first["id"].get<std::string>())["status"], "void");
  EXPECT_EQ(second["status"], "paid");
  EXPECT_EQ(second["source"], "money");
  // Voiding the first bill must not reverse the payment, or the bank would no longer show the
  // money as spent.
  EXPECT_EQ(
      rows_text("SELECT count(*) FROM entry_state WHERE entry_id=? AND live=1", {payment_entry}),
      "1");
  const std::string second_entry = second["entryId"];
  EXPECT_EQ(rows_text("SELECT invoice_ref FROM purchase_evidence WHERE entry_id=?", {second_entry}),
            "INV-1");
  // The file follows the bill to its new entry and does not end up on the payment's.
  EXPECT_EQ(rows_text("SELECT id FROM attachments WHERE entry_id=?", {second_entry}), "photo");
  EXPECT_EQ(rows_text("SELECT suggested_account_id FROM statement_lines"), account("6200"));

  // Moved again from the same payment entry: the credit use of the first move
  // ties it to the second bill, whose replacement is paid out of that credit.
  const auto again = recategorize(payment_entry, "6100");
  ASSERT_TRUE(again) << again.error().message;
  const Json third = bill(rows_text("SELECT id FROM bills WHERE replaces_id=?", {second_id}));
  EXPECT_EQ(third["status"], "paid");
  EXPECT_EQ(third["input"]["lines"][0]["accountId"], account("6100"));
  EXPECT_EQ(bill(second_id)["status"], "void");
  // Each move left the original payment whole and drew one credit use on it.
  EXPECT_EQ(rows_text("SELECT count(*),sum(amount) FROM supplier_payments "
                      "WHERE source_payment_id IS NOT NULL"),
            "2 2320");
  EXPECT_EQ(refused(payment_entry, "6100"), "The transaction is already in that category");
}

TEST_F(MoneyRecategoriseTest, AnUndonePaymentIsNotPaidAgain) {
  const std::string bill_entry = recorded(money_out("2000", 1'000))["id"];
  const Json owed = money_bill();
  const Json supplier = owed["input"]["contactId"];
  // Pays part of the one open bill from the bank, with the whole amount allocated to it, and
  // returns the payment's id for a later undo.
  const auto pay = [&](std::int64_t amount) {
    const Json input = {{"contactId", supplier},
                        {"date", "2024-02-12"},
                        {"moneyAccountId", account("1020")},
                        {"amount", amount},
                        {"allocations", {{{"billId", owed["id"]}, {"amount", amount}}}}};
    const auto paid = dispatch(books(), "recordBillPayment", std::vector<Json>{input});
    EXPECT_TRUE(paid) << paid.error().message;
    return paid ? (*paid)["id"].get<std::string>() : std::string();
  };
  // 600 and 300 are paid against 1000, then the 600 is undone, so only 300 still counts.
  const std::string undone = pay(600);
  pay(300);
  ASSERT_TRUE(
      dispatch(books(), "undoBillPayment", std::vector<Json>{Json(undone), Json("2024-02-12")}));

  const auto moved = recategorize(bill_entry, "6200");
  ASSERT_TRUE(moved) << moved.error().message;
  const Json replacement =
      bill(rows_text("SELECT id FROM bills WHERE replaces_id=?", {owed["id"].get<std::string>()}));
  // The bill's own entry was passed in, so the replacement's entry is returned even though a
  // payment exists.
  EXPECT_EQ((*moved)["id"], replacement["entryId"]);
  EXPECT_EQ(replacement["status"], "partially_paid");
  // 900 here would mean the undone 600 had been carried over to the replacement as well.
  EXPECT_EQ(replacement["amountPaid"], 300);
}

TEST_F(MoneyRecategoriseTest, ALockedPeriodKeepsThePurchaseAsItIs) {
  const std::string entry = recorded(money_out("2000", 1'000))["id"];
  // The lock falls on the purchase's own date, which shows that the last locked day is itself
  // closed to changes.
  test_support::lock_books_to(db(), "2024-02-10");
  const std::string before = written();
  // Only the start of the message is compared. The second call runs just when the check fails, to
  // print the full text.
  EXPECT_TRUE(refused(entry, "6200").starts_with("Books are locked up to"))
      << refused(entry, "6200");
  EXPECT_EQ(written(), before);
  EXPECT_EQ(money_bill()["status"], "open");
}

}  // namespace
}  // namespace tavoro::db

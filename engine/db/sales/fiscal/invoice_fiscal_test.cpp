/*
 * Checks how eTIMS outbox rows appear in the invoiceFiscal answer and how the database keeps an
 * invoice that has such a row. Tests create invoices through the sales fixture, insert or update
 * outbox rows with plain SQL, and then either dispatch the method or try to change the invoice
 * itself. The row's state is what drives the results: it decides the word shown for the document,
 * and whether the invoice may still be edited.
 */
#include "db/sales/fiscal/invoice_fiscal.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::SalesTest;

// Serves both as an outbox row's signed_json and as an invoice's etims_json. The receipt number 7
// and the total number 70 differ, so a mix-up of the two counters would show in the reply.
constexpr std::string_view kSigned =
    R"({"invoiceNumber":"KRACU0100/7","etimsUrl":"https://etims.example/q/7",)"
    R"("receiptNumber":"7","receiptSignature":"SIG7","internalData":"INT7",)"
    R"("totalReceiptNumber":"70","signedAt":"2024-02-02T10:00:00Z"})";

// The outbox's writers come with the eTIMS queue; its rows are written here as
// the queue would leave them, each a second after the one before.
class InvoiceFiscalTest : public SalesTest {
 protected:
  void SetUp() override {
    SalesTest::SetUp();
    set_module("etims", true);
  }

  // An invoice that is not a draft, with a single line, returned by its id.
  std::string issued() { return created(invoice_input({line(1'000)}))["id"]; }

  // The amounts are fixed at 1000 and 160, which is why the expected total is 1160. The last
  // parameter fills both time columns through ?8. The counter supplies a single digit of the
  // seconds, so a test can queue at most nine rows before the times stop being valid.
  void queue(std::string_view id, std::string_view invoice_id, std::string_view kind,
             std::string_view state) {
    ++seq_;
    // A sale corrects nothing, so it has no original reference; other kinds name one.
    const SqlValue original = kind == "sale" ? SqlValue() : SqlValue(std::string("INV-0001"));
    ASSERT_TRUE(sql_execute(
        db(),
        "INSERT INTO etims_outbox(id,ref,kind,invoice_id,original_ref,seq,"
        "state,payload_json,subtotal,tax,created_at,updated_at) "
        "VALUES(?,?,?,?,?,?,?,'{}',1000,160,?8,?8)",
        {std::string(id), std::string(id), std::string(kind), std::string(invoice_id), original,
         seq_, std::string(state), "2024-02-02T09:00:0" + std::to_string(seq_) + ".000Z"}));
  }

  core::Result<Json> fiscal(std::string_view invoice_id) {
    const std::vector<Json> args = {std::string(invoice_id)};
    return dispatch(books(), "invoiceFiscal", args);
  }

  // Turns a refused statement into its code instead of failing the test, so a refusal can be an
  // expected result.
  std::string kept_error(std::string_view sql) {
    const auto done = sql_execute(db(), sql);
    return done ? "changed" : done.error().code;
  }

 private:
  std::int64_t seq_ = 0;
};

// Follows one invoice from queued to signed, after a draft with no documents.
TEST_F(InvoiceFiscalTest, ShowsEachDocumentAsQueuedSignedOrFailed) {
  Json draft_input = invoice_input({line(1'000)});
  draft_input["draft"] = true;
  const std::string draft = created(draft_input)["id"];
  const auto of_draft = fiscal(draft);
  ASSERT_TRUE(of_draft) << of_draft.error().message;
  // The whole text is compared, so a null sale and an empty list are part of the answer, as is the
  // order of the members.
  EXPECT_EQ(of_draft->dump(),
            R"({"invoiceId":")" + draft + R"(","number":"INV-0001","sale":null,"creditNotes":[]})");

  const std::string id = issued();
  queue("sale-1", id, "sale", "PENDING");
  // Queued before cn-1, against the order of the ids, so sorting by id would fail the check below.
  // SUBMITTED also stands for a state that has no word of its own and shows as queued.
  queue("cn-2", id, "credit_note", "SUBMITTED");
  queue("cn-1", id, "credit_note", "FAILED");
  exec("UPDATE etims_outbox SET error_code='E11',error='Rejected by KRA' WHERE id='cn-1'");
  const auto queued = fiscal(id);
  ASSERT_TRUE(queued) << queued.error().message;
  EXPECT_EQ((*queued)["sale"].dump(),
            R"({"id":"sale-1","state":"queued","reason":null,"errorCode":null,)"
            R"("cuInvoiceNumber":null,"receiptSignature":null,"internalData":null,)"
            R"("qrUrl":null,"receiptCounter":null,"totalReceiptCounter":null,"signedAt":null,)"
            R"("subtotal":1000,"tax":160,"total":1160})");
  // Credit notes in the order they were queued.
  ASSERT_EQ((*queued)["creditNotes"].size(), 2U);
  EXPECT_EQ((*queued)["creditNotes"][0]["id"], "cn-2");
  EXPECT_EQ((*queued)["creditNotes"][0]["state"], "queued");
  EXPECT_EQ((*queued)["creditNotes"][1]["state"], "failed");
  EXPECT_EQ((*queued)["creditNotes"][1]["reason"], "Rejected by KRA");
  EXPECT_EQ((*queued)["creditNotes"][1]["errorCode"], "E11");

  // Sets the offline URL together with the signature, so the expected qrUrl proves that the signed
  // one wins.
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE etims_outbox SET state='COMPLETED',signed_json=?,"
                          "offline_url='https://offline.example/7' WHERE id='sale-1'",
                          {std::string(kSigned)}));
  const auto signed_sale = fiscal(id);
  ASSERT_TRUE(signed_sale) << signed_sale.error().message;
  EXPECT_EQ((*signed_sale)["sale"].dump(),
            R"({"id":"sale-1","state":"signed","reason":null,"errorCode":null,)"
            R"("cuInvoiceNumber":"KRACU0100/7","receiptSignature":"SIG7","internalData":"INT7",)"
            R"("qrUrl":"https://etims.example/q/7","receiptCounter":"7",)"
            R"("totalReceiptCounter":"70","signedAt":"2024-02-02T10:00:00Z",)"
            R"("subtotal":1000,"tax":160,"total":1160})");

  const auto unknown = fiscal("nope");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, "NOT_FOUND");
  EXPECT_EQ(unknown.error().message, "That invoice was not found.");
}

// A member kept to some branches learns nothing of another branch's invoice:
// it is as unknown as an id that names none.
TEST_F(InvoiceFiscalTest, AnotherBranchsInvoiceIsNotFound) {
  const std::string town = branch("TOWN");
  const std::string market = branch("MKT");
  Json input = invoice_input({line(1'000)});
  input["dims"] = {{"branch", market}};
  const std::string theirs = created(input)["id"];
  input["dims"] = {{"branch", town}};
  const std::string ours = created(input)["id"];
  // The member's scope holds the one branch, TOWN, while the invoices were made before the switch
  // by the fixture's own actor.
  books().session_actor = test_support::member_actor({"sales.view"}, {{town}});
  const auto hidden = fiscal(theirs);
  const auto unknown = fiscal("nope");
  ASSERT_FALSE(hidden);
  ASSERT_FALSE(unknown);
  // Compares the errors whole, so a hidden invoice cannot be told from a missing one by its code
  // or its message.
  EXPECT_EQ(hidden.error(), unknown.error());
  EXPECT_EQ(hidden.error().code, "NOT_FOUND");
  // The member's own branch still answers, so the refusal above is due to the branch and not to
  // the grant.
  EXPECT_TRUE(fiscal(ours));
}

// The refusals come from the database itself, since the updates are plain SQL that passes through
// no invoice method.
TEST_F(InvoiceFiscalTest, AnInvoiceOnEtimsIsKeptUntilKraRejectsIt) {
  const std::string id = issued();
  const std::string where = " WHERE id='" + id + "'";
  queue("sale-1", id, "sale", "PENDING");
  struct Case {
    std::string_view set;
    std::string_view answer;
  };
  // Lines, customer, date and status are held while the sale is pending; notes stay open to
  // change. Refused updates leave the invoice as it was, so the cases do not affect one another.
  const std::vector<Case> cases = {
      {"lines_json='[]'", "RECORD_KEPT"},         {"customer_name='Someone else'", "RECORD_KEPT"},
      {"issue_date='2024-02-02'", "RECORD_KEPT"}, {"status='void'", "RECORD_KEPT"},
      {"notes='Delivered'", "changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(kept_error("UPDATE invoices SET " + std::string(c.set) + where), c.answer);
  }
  // A rejected sale document frees it again.
  exec("UPDATE etims_outbox SET state='FAILED' WHERE id='sale-1'");
  EXPECT_EQ(kept_error("UPDATE invoices SET customer_name='Someone else'" + where), "changed");

  // The signature is written once, and then keeps the invoice too.
  EXPECT_EQ(kept_error("UPDATE invoices SET etims_json='" + std::string(kSigned) + "'" + where),
            "changed");
  // The sale document is still FAILED here, so these two refusals rest on the signature stored on
  // the invoice and not on the outbox.
  EXPECT_EQ(kept_error("UPDATE invoices SET etims_json='{}'" + where), "RECORD_KEPT");
  EXPECT_EQ(kept_error("UPDATE invoices SET status='void'" + where), "RECORD_KEPT");
}

}  // namespace
}  // namespace tavoro::db

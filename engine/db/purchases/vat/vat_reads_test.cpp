// The VAT return's reads through the engine entry: each entry's analysis with
// the reversals that reach back, the sales booked without VAT, and the four
// totals of the VAT accounts.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/testing/withholding_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class VatReadsTest : public test_support::WithholdingTest {
 public:
  // An invoice of one line (net, at the rate) to a customer, issued on the date.
  Json invoice_on(std::string_view date, std::int64_t net, std::int64_t rate_bps = 1'600) {
    const Json line_input = {{"description", "Maize flour"},
                             {"quantity", 1},
                             {"unitPrice", net},
                             {"taxRateBps", rate_bps}};
    return answered("createInvoice", {{{"customerName", "Wanjiru Stores"},
                                       {"issueDate", date},
                                       {"dueDate", date},
                                       {"lines", Json::array({line_input})}}});
  }

  Json credit_note(const Json& invoice, std::string_view date, double quantity, std::int64_t net,
                   std::int64_t rate_bps) {
    return answered("createCreditNote", {{{"invoiceId", invoice["id"]},
                                          {"date", date},
                                          {"reason", "Returned"},
                                          {"lines", Json::array({{{"invoiceLine", 0},
                                                                  {"description", "Maize flour"},
                                                                  {"quantity", quantity},
                                                                  {"unitPrice", net},
                                                                  {"taxRateBps", rate_bps}}})}}});
  }

  // A manual journal of the lines {account code, amount}.
  void journal(std::string_view date, std::vector<std::pair<std::string, std::int64_t>> lines) {
    Json out = Json::array();
    for (const auto& [code, amount] : lines) {
      out.push_back({{"accountId", account(code)}, {"amount", amount}});
    }
    answered("postEntry",
             {{{"date", date}, {"memo", "Journal"}, {"source", "manual"}, {"lines", out}}});
  }

  static Json period(std::string_view from, std::string_view to) {
    return {{"from", from}, {"to", to}};
  }

  // Each row as "<entry> <kind> <class> <rate> <net> <vat>[ <invoice> <date>]".
  std::string rows_of(const Json& rows, const std::map<std::string, std::string>& names) {
    std::string text;
    for (const Json& row : rows) {
      if (!text.empty()) text += "; ";
      const auto name = names.find(row["entryId"].get<std::string>());
      text += name == names.end() ? row["entryId"].get<std::string>() : name->second;
      text += " " + row["kind"].get<std::string>() + " " + row["taxClass"].get<std::string>() +
              " " + row["rateBps"].dump() + " " + row["net"].dump() + " " + row["vat"].dump();
      if (row.contains("creditsInvoice")) {
        text += " " + row["creditsInvoice"].get<std::string>() + " " +
                row["creditsInvoiceDate"].get<std::string>();
      }
    }
    return text;
  }
};

// A March invoice voided in April: April's return lists April's own rows, then
// the March rows the reversal takes back; March's still lists them once.
TEST_F(VatReadsTest, AReversalInThePeriodBringsBackTheRowsItCancels) {
  const Json march = invoice_on("2024-03-05", 10'000);
  const Json april = invoice_on("2024-04-10", 5'000);
  const Json credited = credit_note(april, "2024-04-12", 1, 1'000, 1'600);
  answered("voidInvoice", {march["id"], "Wrong customer", "2024-04-03"});
  const std::string note_entry = rows_text("SELECT entry_id FROM credit_notes WHERE invoice_id=?",
                                           {april["id"].get<std::string>()});
  const std::map<std::string, std::string> names = {
      {march["entryId"], "march"}, {april["entryId"], "april"}, {note_entry, "note"}};
  (void)credited;

  EXPECT_EQ(rows_of(answered("entryVat", {period("2024-04-01", "2024-04-30")}), names),
            "april sale standard 1600 5000 800; "
            "note sale standard 1600 -1000 -160 " +
                april["number"].get<std::string>() +
                " 2024-04-10; "
                "march sale standard 1600 10000 1600");
  EXPECT_EQ(rows_of(answered("entryVat", {period("2024-03-01", "2024-03-31")}), names),
            "march sale standard 1600 10000 1600");
  // All of history: every row once, nothing added for reversals.
  const Json all = answered("entryVat", {});
  EXPECT_EQ(rows_of(all, names),
            "march sale standard 1600 10000 1600; april sale standard 1600 5000 800; "
            "note sale standard 1600 -1000 -160 " +
                april["number"].get<std::string>() + " 2024-04-10");
  // Rows of no credit note leave the two keys out.
  EXPECT_EQ(all[0], Json({{"entryId", march["entryId"]},
                          {"kind", "sale"},
                          {"taxClass", "standard"},
                          {"rateBps", 1'600},
                          {"net", 10'000},
                          {"vat", 1'600}}));
  EXPECT_EQ(answered("entryVat", {nullptr}), all);
  EXPECT_EQ(answered("entryVat", {{{"from", "2024-04-11"}}}).size(), 1u);
  EXPECT_EQ(refusal("entryVat", {{{"from", "2024-04-31"}}}),
            "Enter a valid date in YYYY-MM-DD format");
  EXPECT_EQ(refusal("entryVat", {{{"since", "2024-04-01"}}}), core::kCheckFields);
}

// Section B's ETR serial is the control unit's invoice number KRA gave the sale;
// a sale still queued, or refused, has none yet.
TEST_F(VatReadsTest, ASaleKraSignedCarriesItsEtrSerial) {
  const Json signed_sale = invoice_on("2024-03-05", 10'000);
  const Json queued_sale = invoice_on("2024-03-06", 5'000);
  const auto outbox = [this](const Json& invoice, std::string_view ref, std::string_view state,
                             const Json& signature) {
    const auto done = sql_execute(
        db(),
        "INSERT INTO etims_outbox(id,ref,kind,invoice_id,seq,state,payload_json,subtotal,tax,"
        "signed_json,created_at,updated_at) VALUES(?1,?1,'sale',?2,(SELECT COUNT(*)+1 FROM "
        "etims_outbox),?3,'{}',100,16,?4,?5,?5)",
        {SqlValue(std::string(ref)), SqlValue(invoice["id"].get<std::string>()),
         SqlValue(std::string(state)),
         signature.is_null() ? SqlValue() : SqlValue(signature.dump()),
         SqlValue(std::string("2024-03-06T08:00:00Z"))});
    ASSERT_TRUE(done) << done.error().message;
  };
  outbox(signed_sale, "OUT-1", "COMPLETED", {{"invoiceNumber", "KRACU0100000001/42"}});
  outbox(queued_sale, "OUT-2", "PENDING", nullptr);
  const Json rows = answered("entryVat", {period("2024-03-01", "2024-03-31")});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["entryId"], signed_sale["entryId"]);
  EXPECT_EQ(rows[0].value("etrSerial", ""), "KRACU0100000001/42");
  EXPECT_FALSE(rows[1].contains("etrSerial"));
}

// A credit note KRA signed is booked as an entry of its invoice, with KRA's number
// for it: Section B gives it that serial and the invoice it credits.
TEST_F(VatReadsTest, ACreditNoteKraSignedCarriesItsEtrSerialAndItsInvoice) {
  set_module("etims", true);
  const Json sale = invoice_on("2024-03-05", 10'000);
  const auto signed_by_kra = [this](Json document, std::string_view cu_number) {
    const Json queued = answered("etimsEnqueue", {std::move(document)});
    answered("etimsCompleteDoc", {queued["id"],
                                  {{"signed",
                                    {{"invoiceNumber", cu_number},
                                     {"etimsUrl", "https://etims.example/verify"},
                                     {"receiptNumber", "41"},
                                     {"receiptSignature", "SIG-41"},
                                     {"signedAt", "2024-03-20T10:00:00Z"}}}}});
  };
  signed_by_kra({{"kind", "sale"},
                 {"invoiceId", sale["id"]},
                 {"ref", "S-1"},
                 {"payload", Json::object()},
                 {"subtotal", 10'000},
                 {"tax", 1'600}},
                "KRACU0100000001/42");
  signed_by_kra({{"kind", "credit_note"},
                 {"invoiceId", sale["id"]},
                 {"ref", "CN-1"},
                 {"originalRef", "S-1"},
                 {"payload", {{"date", "2024-03-20"}}},
                 {"subtotal", 2'500},
                 {"tax", 400}},
                "KRACU0100000001/57");

  const Json rows = answered("entryVat", {period("2024-03-01", "2024-03-31")});
  ASSERT_EQ(rows.size(), 2u) << rows.dump();
  EXPECT_EQ(rows[0].value("etrSerial", ""), "KRACU0100000001/42");
  EXPECT_FALSE(rows[0].contains("creditsInvoice"));
  EXPECT_EQ(rows[1]["vat"], -400);
  EXPECT_EQ(rows[1].value("etrSerial", ""), "KRACU0100000001/57");
  EXPECT_EQ(rows[1].value("creditsInvoice", ""), sale["number"]);
  EXPECT_EQ(rows[1].value("creditsInvoiceDate", ""), "2024-03-05");
}

// A stored row outside the vocabularies or the ranges fails the whole read.
TEST_F(VatReadsTest, AnUnreadableAnalysisRowFailsTheList) {
  invoice_on("2024-03-05", 10'000);
  exec("DROP TRIGGER entry_vat_immutable_u");
  // What the table's own checks would stop, as a damaged file could hold it.
  exec("PRAGMA ignore_check_constraints=ON");
  struct Case {
    std::string_view change;
    std::string_view code;
  };
  const Case cases[] = {
      {"kind='refund'", "STORAGE_ERROR"},
      {"kind='sale',tax_class='luxury'", "STORAGE_ERROR"},
      {"tax_class='standard',rate_bps=2147483648", "STORAGE_ERROR"},
      {"rate_bps=1600,net=9007199254740992", "INVALID_AMOUNT"},
  };
  for (const Case& c : cases) {
    exec("UPDATE entry_vat SET " + std::string(c.change));
    const auto reply = method("entryVat", {});
    ASSERT_FALSE(reply) << c.change;
    EXPECT_EQ(reply.error().code, c.code) << c.change;
  }
}

TEST_F(VatReadsTest, SalesWithoutVatCountOnlyIncomeWithNoVatAtAll) {
  EXPECT_EQ(answered("salesWithoutVat", {}), 0);
  // February: a sale at no VAT, a standard-rated sale, a cash sale journalled
  // without VAT, and one journalled with a line on output VAT.
  const Json free_sale = invoice_on("2024-02-05", 3'000, 0);
  invoice_on("2024-02-06", 10'000);
  journal("2024-02-07", {{"1000", 500}, {"4000", -500}});
  journal("2024-02-08", {{"1000", 1'160}, {"4000", -1'000}, {"2100", -160}});
  EXPECT_EQ(answered("salesWithoutVat", {period("2024-02-01", "2024-02-29")}), 3'500);

  // March: the VAT-free sale credited back in full nets below nothing.
  credit_note(free_sale, "2024-03-02", 1, 3'000, 0);
  EXPECT_EQ(answered("salesWithoutVat", {period("2024-03-01", "2024-03-31")}), 0);
  EXPECT_EQ(answered("salesWithoutVat", {}), 500);
  EXPECT_EQ(refusal("salesWithoutVat", {{{"from", "2024-13-01"}}}),
            "Enter a valid date in YYYY-MM-DD format");
}

TEST_F(VatReadsTest, TheReturnWorksheetNetsOutputAgainstInputAndWithheldVat) {
  const Json zeros = {
      {"outputVat", 0}, {"inputVat", 0}, {"customerWithheldVat", 0}, {"netPayable", 0}};
  EXPECT_EQ(answered("vatReturnWorksheet", {}), zeros);
  EXPECT_EQ(answered("vatReturnWorksheet", {nullptr}), zeros);

  const Json sale = invoice_on("2024-02-05", 10'000);                         // 1,600 output VAT
  answered("recordCustomerWithholding", {settlement(sale, 11'400, 10'000)});  // 200 withheld
  open_bill(Json::array({line(5'000)}), Json::array(), "2024-02-20");         // 800 input VAT
  invoice_on("2024-03-01", 1'000);

  EXPECT_EQ(answered("vatReturnWorksheet", {period("2024-02-01", "2024-02-29")}),
            Json({{"outputVat", 1'600},
                  {"inputVat", 800},
                  {"customerWithheldVat", 200},
                  {"netPayable", 600}}));
  EXPECT_EQ(answered("vatReturnWorksheet", {period("2024-03-01", "2024-03-01")})["outputVat"], 160);
  EXPECT_EQ(answered("vatReturnWorksheet", {{{"to", "2024-02-19"}}}),
            Json({{"outputVat", 1'600},
                  {"inputVat", 0},
                  {"customerWithheldVat", 200},
                  {"netPayable", 1'400}}));
  // Input beyond output is a refund due.
  open_bill(Json::array({line(100'000)}), Json::array(), "2024-04-02");
  EXPECT_EQ(answered("vatReturnWorksheet", {period("2024-04-01", "2024-04-30")})["netPayable"],
            -16'000);
  EXPECT_EQ(refusal("vatReturnWorksheet", {period("2024-02-02", "2024-02-01")}),
            "Check the VAT period");
}

TEST_F(VatReadsTest, EveryVatReadRefusesAPeriodEndingBeforeItStarts) {
  for (const char* method : {"entryVat", "salesWithoutVat", "vatReturnWorksheet"}) {
    EXPECT_EQ(refusal(method, {period("2024-02-02", "2024-02-01")}), "Check the VAT period")
        << method;
    EXPECT_NE(refusal(method, {period("2024-02-01", "2024-02-01")}), "Check the VAT period")
        << method;
  }
}

}  // namespace
}  // namespace tavoro::db

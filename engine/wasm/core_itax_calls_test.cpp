/*
 * Exercises the iTax and purchase-evidence handlers the way the page reaches them: by function
 * name through run_module_request, with arguments and replies as JSON text. Replies are mostly
 * compared whole against a value or an error envelope, so a changed message or column breaks a
 * test. Expected files are spelled out byte for byte, including quotes and CRLF line ends.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/module_request.hpp"

namespace tavoro::wasm::itax_calls_test {
namespace {

using core::Json;

// Packs the arguments into one JSON array and sends them as text, so a test also covers the name
// table and the JSON round trip, not just the handler.
Json call(std::string_view name, const std::vector<Json>& args) {
  return core::parse_json(run_module_request(core_functions(), name, Json(args).dump()));
}

// Builds the envelope of a failed call, so a comparison checks the code and the message together.
Json error(std::string_view code, std::string_view message) {
  return Json{{"error", {{"message", message}, {"code", code}}}};
}

// Builds the envelope of a successful call; a reply that carries an error can never equal it.
Json value(Json v) {
  return Json{{"value", std::move(v)}};
}

// The reply when an argument has the wrong shape, as opposed to a well-shaped one whose content is
// refused with a message of its own.
const Json kCheckFieldsError = error("INVALID_INPUT", core::kCheckFields);

// An 8% sale: 10000 at 800 basis points is 800 of VAT. It has an entryId the row type does not
// know, leaves out etrSerial and description, and starts the name with an equals sign to show how
// the file writes it.
const Json kSale = {{"entryId", "e1"},
                    {"customerPin", "P051234567X"},
                    {"customerName", "=Acme"},
                    {"invoiceDate", "2026-03-05"},
                    {"invoiceNumber", "INV-7"},
                    {"taxable", 10'000},
                    {"vat", 800},
                    {"rateBps", 800}};

TEST(CoreItaxCalls, VatFilesSplitSalesAndKeepTheScreensWiderRows) {
  // The 16% variant, 1600 on 10000, with a null relevantInvoiceNumber to show that null is read
  // like an absent member.
  Json standard = kSale;
  standard["rateBps"] = 1600;
  standard["vat"] = 1600;
  standard["relevantInvoiceNumber"] = nullptr;
  const Json reply = call("itaxVatSales", {Json::array({kSale, standard, standard}), false});
  ASSERT_TRUE(reply.contains("value")) << reply.dump();
  EXPECT_EQ(reply["value"]["countB"], 2);
  EXPECT_EQ(reply["value"]["countD"], 1);
  // The amounts 10000 and 800 become 100.00 and 8.00, the date is turned to day first, and absent
  // fields are empty cells. The apostrophe before the equals sign keeps a spreadsheet from reading
  // the name as a formula.
  EXPECT_EQ(reply["value"]["sectionD"],
            "\"P051234567X\",\"'=Acme\",\"\",\"05/03/2026\",\"INV-7\",\"\",\"100.00\",\"8.00\","
            "\"\",\"\"\r\n");
  // The header comes unless the caller asks for none.
  const Json headed = call("itaxVatSales", {Json::array()});
  EXPECT_TRUE(headed["value"]["sectionB"].get<std::string>().starts_with("\"PIN of Purchaser\""));

  // Has no typeOfPurchase and no amount: the first gives an empty leading cell below, the second
  // makes this same record a refusal for etimsPurchasesList.
  const Json purchase = {
      {"supplierPin", "P051234567X"}, {"supplierName", "Acme"}, {"invoiceDate", "2026-03-05"},
      {"invoiceNumber", "X1"},        {"taxable", -5},          {"vat", 0}};
  EXPECT_EQ(call("itaxVatPurchases", {Json::array({purchase}), false}),
            value("\"\",\"P051234567X\",\"Acme\",\"05/03/2026\",\"X1\",\"\",\"\",\"-0.05\","
                  "\"0.00\",\"\",\"\"\r\n"));
  const Json listed = {{"supplierPin", "P051234567X"}, {"supplierName", "Acme"},
                       {"invoiceDate", "2026-03-05"},  {"invoiceNumber", "X12345"},
                       {"description", "Paper"},       {"amount", 116}};
  EXPECT_EQ(call("etimsPurchasesList", {Json::array({listed}), false}),
            value("\"P051234567X\",\"Acme\",\"05/03/2026\",\"X12345\",\"Paper\",\"1.16\"\r\n"));

  struct Refusal {
    const char* name;
    std::vector<Json> args;
    Json reply;
  };
  Json fractional = kSale;
  fractional["taxable"] = 1.5;
  Json missing = kSale;
  missing.erase("customerPin");
  // The date is still text, so the row reads well and the refusal carries the date message, not
  // the check-fields one.
  Json bad_date = kSale;
  bad_date["invoiceDate"] = "05/03/2026";
  // Covers a fractional amount, a missing required member, a header flag that is not a boolean, a
  // row outside a list, a badly written date and a row of the wrong kind.
  const Refusal refusals[] = {
      {"itaxVatSales", {Json::array({fractional})}, kCheckFieldsError},
      {"itaxVatSales", {Json::array({missing})}, kCheckFieldsError},
      {"itaxVatSales", {Json::array({kSale}), "yes"}, kCheckFieldsError},
      {"itaxVatSales", {kSale}, kCheckFieldsError},
      {"itaxVatSales",
       {Json::array({bad_date})},
       error("INVALID_INPUT", "Enter a valid date in YYYY-MM-DD format")},
      {"etimsPurchasesList", {Json::array({purchase})}, kCheckFieldsError},
  };
  // Prints the arguments on failure, since the loop alone would not tell which entry was refused
  // wrongly.
  for (const Refusal& r : refusals) EXPECT_EQ(call(r.name, r.args), r.reply) << Json(r.args).dump();
}

TEST(CoreItaxCalls, WorksheetReadsItsOwnRecordStrictly) {
  const Json sheet = {
      {"title", "Monthly Rental Income working"},
      {"period", {{"from", "2026-03-01"}, {"to", "2026-03-31"}}},
      {"business", "Kiosk"},
      {"pin", "A123456789B"},
      {"whereOnItax", "MRI return"},
      {"summary", Json::array({"Rent received 0.00, MRI 0.00."})},
      {"lines",
       Json::array({{{"label", "MRI rate"}, {"amount", nullptr}, {"note", "7.5% of gross rent"}},
                    {{"label", "MRI payable"}, {"amount", 0}}})},
      {"notes", Json::array()}};
  const Json reply = call("taxWorksheet", {sheet});
  ASSERT_TRUE(reply.contains("value")) << reply.dump();
  const std::string text = reply["value"];
  EXPECT_TRUE(
      text.starts_with("\"Monthly Rental Income working\"\r\n\"Period\",\"01/03/2026 to "
                       "31/03/2026\"\r\n\"Business\",\"Kiosk\"\r\n"));
  // The null amount leaves its cell empty and the zero is written as 0.00, so the two stay
  // distinct in the sheet.
  EXPECT_NE(text.find("\"MRI rate\",\"\",\"7.5% of gross rent\"\r\n\"MRI payable\",\"0.00\",\"\""),
            std::string::npos);

  // One added member is enough for a refusal, unlike in the sale rows above, where entryId is
  // ignored.
  Json extra = sheet;
  extra["footer"] = "x";
  EXPECT_EQ(call("taxWorksheet", {extra}), kCheckFieldsError);
  // The whole period is replaced, so the sheet keeps a start but has no end.
  Json no_period_end = sheet;
  no_period_end["period"] = {{"from", "2026-03-01"}};
  EXPECT_EQ(call("taxWorksheet", {no_period_end}), kCheckFieldsError);
}

TEST(CoreItaxCalls, EvidenceAndBuyerInitiatedInvoices) {
  // The entryId and memo stand for a screen's wider record and must not cause a refusal.
  const Json purchase = {{"entryId", "e1"},
                         {"memo", "Cement"},
                         {"accountCode", "6100"},
                         {"supplierPin", "P051234567X"},
                         {"invoiceRef", "KRA/0001"}};
  // With null the pack's own codes apply and 6100 is exempt. The next call names 7000 instead, so
  // the supplier and invoice details are what make it ok.
  EXPECT_EQ(call("purchaseEvidenceCheck", {purchase, nullptr}), value("exempt"));
  EXPECT_EQ(call("purchaseEvidenceCheck", {purchase, Json::array({"7000"})}), value("ok"));
  Json informal = purchase;
  informal["informal"] = true;
  EXPECT_EQ(call("purchaseEvidenceCheck", {informal, Json::array()}), value("missing-invoice"));
  // The code is a number here, not a string, and numbers are not converted.
  EXPECT_EQ(call("purchaseEvidenceCheck", {purchase, Json::array({7000})}), kCheckFieldsError);

  // Twenty days after raising, 10 are left. The next call is 31 days after, past the end, and
  // shows that the count stops at 0 and that null dates are read as absent.
  EXPECT_EQ(call("biiStatus", {{{"raisedOn", "2026-03-01"}}, "2026-03-21"}),
            value({{"status", "remind"}, {"daysLeft", 10}}));
  EXPECT_EQ(call("biiStatus",
                 {{{"raisedOn", "2026-03-01"}, {"approvedOn", nullptr}, {"rejectedOn", nullptr}},
                  "2026-04-01"}),
            value({{"status", "expired"}, {"daysLeft", 0}}));
  // The stray member is refused although raisedOn is present and valid.
  EXPECT_EQ(call("biiStatus", {{{"raisedOn", "2026-03-01"}, {"biiRaisedOn", "x"}}, "2026-03-02"}),
            kCheckFieldsError);
}

TEST(CoreItaxCalls, EstimateAndMessages) {
  // Bands of 10% up to 288,000.00, 25% up to 388,000.00 and 30% above that.
  const Json bands = {{"bands", Json::array({{{"upTo", 28'800'000}, {"rateBps", 1000}},
                                             {{"upTo", 38'800'000}, {"rateBps", 2500}},
                                             {{"upTo", nullptr}, {"rateBps", 3000}}})},
                      {"relief", 2'880'000}};
  const Json input = {{"profitToDate", 100'000'000},
                      {"period", {{"from", "2025-01-01"}, {"to", "2025-12-31"}}},
                      {"disallowed", 10'000'000}};
  // The profit lies far above the last bound, so the whole 10000000 is taxed at 30%, giving
  // 3000000. The relief does not change the difference.
  EXPECT_EQ(call("disallowedTaxEstimate", {input, bands}), value(3'000'000));
  Json negative_rate = bands;
  negative_rate["bands"][0]["rateBps"] = -1;
  EXPECT_EQ(call("disallowedTaxEstimate", {input, negative_rate}), kCheckFieldsError);
  // Without bands the pack's resident table for the year is read.
  EXPECT_EQ(call("disallowedTaxEstimate", {input}), value(3'000'000));
  // The period ends before the pack's first table, and the message names the period's last day as
  // the date looked up.
  Json before_tables = input;
  before_tables["period"] = {{"from", "2020-01-01"}, {"to", "2020-12-31"}};
  EXPECT_EQ(call("disallowedTaxEstimate", {before_tables}),
            error("INVALID_INPUT", "No value in effect on 2020-12-31"));
  Json bad_start = input;
  bad_start["booksStart"] = "July";
  EXPECT_EQ(call("disallowedTaxEstimate", {bad_start, bands}),
            error("INVALID_INPUT", "Enter a valid date in YYYY-MM-DD format"));

  EXPECT_EQ(
      call(
          "supplierAskMessage",
          {{{"supplier", "Juma"}, {"business", "Kiosk"}, {"amount", 100}, {"date", "2026-03-05"}}}),
      value("Hello Juma, this is Kiosk.\nPlease send me the eTIMS invoice for my purchase "
            "of KSh 1.00 on 5 Mar 2026.\nKRA only accepts expenses backed by an eTIMS "
            "invoice. Thank you!"));
  const Json reply =
      call("sellerReminderMessage",
           {{{"seller", " "}, {"business", "Kiosk"}, {"amount", 100}, {"date", "2026-03-05"}}});
  EXPECT_TRUE(reply["value"].get<std::string>().starts_with("Hello there, this is Kiosk.\n"));
  // Leaves out the amount and the date, which a blank seller name does not need but the message
  // does.
  EXPECT_EQ(call("sellerReminderMessage", {{{"seller", "Mama"}, {"business", "Kiosk"}}}),
            kCheckFieldsError);
}

}  // namespace
}  // namespace tavoro::wasm::itax_calls_test

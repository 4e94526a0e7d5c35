// Bill capture through the entry on a Kenyan book whose supplier Mkulima has
// one posted bill of 11,600.00 with VAT: the draft of a fixture bill's two
// readings, the supplier found or not, the figures' checks against each other,
// the rate and the supplier's history, KRA's record taking over, the
// refusals (which write nothing), the thread's taint, and the save that
// proposes the confirmed bill as a change.
#include "db/ai/bill_capture.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "changes/change_operation.hpp"
#include "db/ai/testing/bill_field_text.hpp"
#include "db/ai/testing/planner_fixture.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::bill_field_text;

// The braces hold marks, not ids: with_ids puts the real contact and account ids in before the
// text is parsed. Delivery is the one flagged value because it stands in the second reading alone,
// while the two line amounts, 6000.00 and 4000.00, add up to the subtotal and keep arithmeticOk
// true. A change to either reading has to be carried over here.
constexpr std::string_view kFixtureDraft = R"({
  "status": "draft",
  "supplierName": {"value": "Mkulima Supplies Ltd", "source": "agreed", "flagged": false, "reasons": []},
  "supplierPin": {"value": "P051234567X", "source": "agreed", "flagged": false, "reasons": []},
  "supplierMatch": "exact",
  "supplierCandidates": [{"contactId": "{mkulima}", "name": "Mkulima Supplies Ltd"}],
  "invoiceNumber": {"value": "INV-204", "source": "agreed", "flagged": false, "reasons": []},
  "date": {"value": "2024-02-27", "source": "agreed", "flagged": false, "reasons": []},
  "subtotal": {"value": "10000.00", "source": "agreed", "flagged": false, "reasons": []},
  "vat": {"value": "1600.00", "source": "agreed", "flagged": false, "reasons": []},
  "total": {"value": "11600.00", "source": "agreed", "flagged": false, "reasons": []},
  "lines": [
    {"description": "Maize bran", "quantity": "10 bags",
     "amount": {"value": "6000.00", "source": "agreed", "flagged": false, "reasons": []}},
    {"description": "Delivery", "quantity": null,
     "amount": {"value": "4000.00", "source": "one_pass", "flagged": true,
                "reasons": ["Only one reading found this."]}}],
  "currency": "KES",
  "arithmeticOk": true,
  "fromKra": false,
  "usualAccountId": "{6200}",
  "warnings": [],
  "tainted": true
})";

class BillCaptureTest : public test_support::PlannerTest {
 public:
  // The base set-up has to run first, and the supplier has to exist before its bill, which looks
  // the contact up by its mark. The net is in minor units: 1'000'000 is 10,000.00, and 16% VAT of
  // 1,600.00 brings the past bill to 11,600.00. That equals the fixture bill's total, so the
  // fixture is not flagged as unusual.
  void SetUp() override {
    PlannerTest::SetUp();
    supplier("{mkulima}", "Mkulima Supplies Ltd", "P051234567X");
    post_bill("{mkulima}", 1'000'000, "standard");
  }

  // The mark is the name under which later code finds the new contact's id, in marks and in
  // expected texts passed through with_ids. A contact without a PIN has no taxId key at all,
  // rather than an empty one.
  void supplier(std::string_view mark, std::string_view name, std::optional<std::string> pin,
                std::string_view kind = "supplier") {
    Json contact{{"kind", kind}, {"name", name}};
    if (pin) contact["taxId"] = *pin;
    keep(mark, "upsertContact", {contact});
  }

  // A bill of one line on Electricity.
  Json bill_input(std::string_view contact, std::int64_t net, std::string_view tax_class) {
    // With a quantity of 1 the unit price is the whole net, in minor units. The rate is in basis
    // points, so 1600 means 16%; a class other than "standard" gets 0, which is how the tests make
    // a past bill without VAT.
    const Json line = {{"description", "Feed"}, {"quantity", 1},
                       {"unitPrice", net},      {"accountId", marks["{6200}"]},
                       {"taxClass", tax_class}, {"taxRateBps", tax_class == "standard" ? 1600 : 0}};
    return Json{{"contactId", marks[std::string(contact)]},
                {"issueDate", "2024-02-01"},
                {"dueDate", "2024-03-01"},
                {"lines", Json::array({line})}};
  }

  // Issuing needs the id that creating returns, so the two calls cannot be swapped. Tests that
  // want a bill in the supplier's history go through here; the duplicate-number test calls
  // createBill alone.
  void post_bill(std::string_view contact, std::int64_t net, std::string_view tax_class) {
    const Json bill = ok("createBill", {bill_input(contact, net, tax_class)});
    ok("issueBill", {bill["id"], Json::object()});
  }

  // The two readings of the fixture bill: the second misses the delivery's
  // quantity and the first the delivery line itself.
  static Json first_reading() {
    // Most texts are untidy on purpose, and come to the second reading's values once normalised:
    // "p051 234 567x" to P051234567X, "KES 1,600" to 1600.00, " Maize\nbran " to "Maize bran".
    // Tidying them would leave the draft test passing without testing that the readings are
    // compared in their normal form.
    return Json{{"supplierName", "Mkulima  Supplies Ltd"},
                {"supplierPin", "p051 234 567x"},
                {"invoiceNumber", "inv-204"},
                {"date", "2024-02-27"},
                {"subtotal", "10,000.00"},
                {"vat", "KES 1,600"},
                {"total", "KES 11,600.00"},
                {"lines", Json::array({Json{{"description", " Maize\nbran "},
                                            {"quantity", "10  bags"},
                                            {"amount", "6,000"}}})}};
  }
  // The name differs from the first reading in case as well as spacing. The expected draft calls
  // the two agreed and keeps the first reading's capitals, so this also pins whose spelling is
  // used.
  static Json second_reading() {
    return Json{{"supplierName", "mkulima supplies ltd"},
                {"supplierPin", "P051234567X"},
                {"invoiceNumber", "INV-204"},
                {"date", "2024-02-27"},
                {"subtotal", "10000"},
                {"vat", "1600.00"},
                {"total", "11600"},
                {"lines", Json::array({Json{{"description", "Maize bran"}, {"amount", "6000.00"}},
                                       Json{{"description", "Delivery"}, {"amount", "4000"}}})}};
  }
  // The order counts. Where two valid texts disagree the tests expect the first reading's value,
  // and the refusal cases edit passes[1] because it is the reading with two lines.
  static Json fixture_request() {
    return Json{{"passes", Json::array({first_reading(), second_reading()})}};
  }

  Json capture(const Json& request) { return ok("aiBillCapture", {request}); }

  // Replies keep their members ordered by key; the expected draft is written
  // in the record's own order, so both are compared as sorted trees.
  static nlohmann::json sorted(const Json& value) { return nlohmann::json::parse(value.dump()); }
  // Built at each call instead of once, since the ids that replace the marks exist only after
  // set-up has run.
  nlohmann::json fixture_draft() const {
    return nlohmann::json::parse(with_ids(std::string(kFixtureDraft)));
  }

  // Both readings with the same money texts; an empty text leaves the field out.
  static Json figures_request(std::string_view subtotal, std::string_view vat,
                              std::string_view total, const Json& line_amounts) {
    // Starting from the first reading keeps the supplier, invoice number and date valid, so
    // Mkulima is matched and its past bill is there to weigh the figures against.
    Json reading = first_reading();
    for (const auto& [key, text] :
         {std::pair{"subtotal", subtotal}, {"vat", vat}, {"total", total}}) {
      // Leaving the key out stands for a figure the reading did not find. That differs from a text
      // such as "unreadable", which is present but cannot be turned into money.
      if (text.empty()) {
        reading.erase(key);
      } else {
        reading[key] = text;
      }
    }
    // The fixture's own line goes first, so an empty list of amounts gives a bill with no lines,
    // not one with Maize bran still on it.
    reading["lines"] = Json::array();
    for (const Json& amount : line_amounts) {
      reading["lines"].push_back(Json{{"description", "Line"}, {"amount", amount}});
    }
    // One reading is passed twice, so a readable figure is always "agreed". Any flag on it must
    // then come from the arithmetic or the supplier's history, not from a difference between
    // readings.
    return Json{{"passes", Json::array({reading, reading})}};
  }

  // sources thread_id, as rows_text orders the columns.
  std::string threads() { return rows_text("SELECT thread_id,sources FROM ai_thread_state"); }
};

// Runs the untidy readings through the whole capture and compares the complete draft, so a field
// added to the draft has to be added to the expected text too. The second half covers records sent
// as arrays, where position stands for the key.
TEST_F(BillCaptureTest, TheFixtureBillBecomesADraftWithItsLinesAndTax) {
  EXPECT_EQ(sorted(capture(fixture_request())), fixture_draft());
  EXPECT_EQ(threads(), "") << "no thread named, nothing written";

  // The readings as arrays of their fields: seven values leave the lines out.
  const Json first = Json::array({"Mkulima Supplies Ltd", "P051234567X", "INV-204", "2024-02-27",
                                  "10000.00", "1600.00", "11600.00"});
  // One reading is an array and the other an object, so a request may mix the two forms. Neither
  // has lines now, and the draft answers an empty array for them, not null.
  Json second = first_reading();
  second.erase("lines");
  // The request is an array as well: passes, etims and threadId in the record's order, with null
  // for the two optional ones that are not given.
  const Json draft = capture(Json::array({Json::array({first, second}), nullptr, nullptr}));
  EXPECT_EQ(draft["lines"], Json::array());
  EXPECT_EQ(bill_field_text(draft["total"]), "11600.00 agreed");
}

TEST_F(BillCaptureTest, TheSupplierIsMatchedByPinThenNameThenWord) {
  // The twins share one PIN. The case that uses it also gives the exact name "Twin Traders A", yet
  // expects must_ask with both as candidates, so a name does not settle a PIN held by two
  // contacts. The second twin is of kind "both", which counts as a supplier.
  supplier("{twin a}", "Twin Traders A", "P000000001A");
  supplier("{twin b}", "Twin Traders B", "P000000001A", "both");
  supplier("{jua}", "Jua Kali Hardware", std::nullopt);
  // A customer whose PIN and name both equal those of a case below. The expected answer is still
  // "new", because a contact that is purely a customer is not offered as the supplier of a bill.
  supplier("{kamau}", "Kamau Stores", "P111111111B", "customer");
  const struct {
    std::optional<std::string> pin;
    std::optional<std::string> name;
    std::string_view outcome;
  } kCases[] = {
      {"P051234567X", "Someone Else", "exact {mkulima} |"},
      {"P000000001A", "Twin Traders A",
       "must_ask {twin a},{twin b} | Choose the supplier: more than one is similar."},
      {std::nullopt, "jua kali  HARDWARE", "exact {jua} |"},
      {"P0512345", "Mkulima Supplies Ltd", "exact {mkulima} |"},
      {std::nullopt, "Jua Traders",
       "must_ask {jua} | Choose the supplier: more than one is similar."},
      {"P111111111B", "Kamau Stores", "new  | No matching supplier. Saving adds a new supplier."},
      {std::nullopt, std::nullopt, "new  | No matching supplier. Saving adds a new supplier."},
      {std::nullopt, "' OR 1=1 --", "new  | No matching supplier. Saving adds a new supplier."},
      {std::nullopt, "% Traders", "new  | No matching supplier. Saving adds a new supplier."},
  };
  for (const auto& c : kCases) {
    Json reading = first_reading();
    reading.erase("supplierPin");
    reading.erase("supplierName");
    if (c.pin) reading["supplierPin"] = *c.pin;
    if (c.name) reading["supplierName"] = *c.name;
    const Json draft = capture(Json{{"passes", Json::array({reading, second_reading()})}});
    std::string candidates;
    for (const Json& candidate : draft["supplierCandidates"]) {
      candidates += (candidates.empty() ? "" : ",") + candidate["contactId"].get<std::string>();
    }
    // Each result is folded into one text: the match, the candidates' ids joined by commas, a bar,
    // then the warnings. With no candidates two spaces are left before the bar, which is why the
    // expected texts read "new  |".
    std::string outcome = draft["supplierMatch"].get<std::string>() + " " + candidates + " |";
    for (const Json& warning : draft["warnings"]) outcome += " " + warning.get<std::string>();
    EXPECT_EQ(outcome, with_ids(std::string(c.outcome)))
        << c.pin.value_or("-") << " / " << c.name.value_or("-");
  }
}

// The table pins the limits. VAT may be off by 1.00 and no more: on 10000.00 the exact VAT is
// 1600.00, so 1601.00 passes while 1601.01 and 1598.99 fail. Subtotal plus VAT must meet the total
// to the cent, so 11600.01 fails. Zero VAT passes the arithmetic and is merely unusual. Lines may
// add up to the subtotal (6000 + 4000) or to the total (6000 + 5600).
TEST_F(BillCaptureTest, TheFiguresAreCheckedAgainstEachOtherAndTheRate) {
  const struct {
    std::string_view subtotal;
    std::string_view vat;
    std::string_view total;
    std::string_view lines;  // JSON array of line amounts
    bool arithmetic_ok;
    std::string_view vat_field;
  } kCases[] = {
      {"", "1600.00", "11600.00", "[]", true, "1600.00 agreed"},
      {"unreadable", "1600.00", "11600.00", "[]", true, "1600.00 agreed"},
      {"10000.00", "1601.00", "11601.00", "[]", true, "1601.00 agreed! Unusual for this supplier."},
      {"10000.00", "1601.01", "11601.01", "[]", false,
       "1601.01 agreed! VAT is not 16% of the subtotal."},
      {"10000.00", "1598.99", "11598.99", "[]", false,
       "1598.99 agreed! VAT is not 16% of the subtotal."},
      {"11600.00", "0.00", "11600.00", "[]", true, "0.00 agreed! Unusual for this supplier."},
      {"10000.00", "1600.00", "11000.00", "[]", false,
       "1600.00 agreed! Subtotal plus VAT does not equal the total."},
      {"10000.00", "1600.00", "11600.00", R"(["6000","4000"])", true, "1600.00 agreed"},
      {"10000.00", "1600.00", "11600.00", R"(["6000","5600"])", true, "1600.00 agreed"},
      {"10000.00", "1600.00", "11600.00", R"(["6000","3000"])", false,
       "1600.00 agreed! The lines do not add up to the bill."},
      {"10000.00", "1600.00", "11600.00", R"(["6000","six"])", false,
       "1600.00 agreed! Some line amounts could not be read."},
      {"9000.00", "1600.00", "", R"(["6000","six"])", false,
       "1600.00 agreed! The total could not be read."},
      {"10000.00", "1600.00", "11600.01", "[]", false,
       "1600.00 agreed! Subtotal plus VAT does not equal the total."},
  };
  // The VAT field is the one compared, as it has a value in every case. Two orders show in it: a
  // bill that fails the arithmetic gets no "Unusual" reason even when its total is above 11600.00,
  // and a missing total ends the checks, for 1600.00 is not 16% of 9000.00 either and yet goes
  // unmentioned.
  for (const auto& c : kCases) {
    const Json draft =
        capture(figures_request(c.subtotal, c.vat, c.total, core::parse_json(c.lines)));
    const std::string trace = std::string(c.subtotal) + " " + std::string(c.vat) + " " +
                              std::string(c.total) + " " + std::string(c.lines);
    EXPECT_EQ(draft["arithmeticOk"], c.arithmetic_ok) << trace;
    EXPECT_EQ(bill_field_text(draft["vat"]), c.vat_field) << trace;
  }

  // A reason reaches every money field that has a value and no other.
  const Json draft =
      capture(figures_request("", "1600.00", "11600.00", core::parse_json(R"(["6000","?"])")));
  // A field without a value keeps its own single reason; the line amounts' reason is not added to
  // it.
  EXPECT_EQ(bill_field_text(draft["subtotal"]), "null missing! Not readable.");
  EXPECT_EQ(bill_field_text(draft["total"]),
            "11600.00 agreed! Some line amounts could not be read.");
  EXPECT_EQ(bill_field_text(draft["lines"][0]["amount"]),
            "6000.00 agreed! Some line amounts could not be read.");
  EXPECT_EQ(bill_field_text(draft["lines"][1]["amount"]), "null missing! Not readable.");
}

TEST_F(BillCaptureTest, TheBillIsWeighedAgainstTheSuppliersPastBills) {
  // One minor unit over the highest past total.
  const Json over =
      capture(figures_request("10000.01", "1600.00", "11600.01", core::parse_json("[]")));
  EXPECT_EQ(bill_field_text(over["total"]), "11600.01 agreed! Unusual for this supplier.");
  EXPECT_EQ(over["usualAccountId"], marks["{6200}"]);

  // Past bills with and without VAT make no history at all.
  post_bill("{mkulima}", 500'000, "exempt");
  // The exempt bill of 5,000.00 sits beside the one with VAT, so the history is dropped whole: the
  // total of 11600.00 gets the "no past bills" reason, and no usual account is answered although
  // both bills were posted to the same one. The arithmetic does not depend on history and stays
  // true.
  const Json mixed = capture(fixture_request());
  EXPECT_EQ(bill_field_text(mixed["total"]),
            "11600.00 agreed! No past bills from this supplier to compare.");
  EXPECT_EQ(mixed["arithmeticOk"], true);
  EXPECT_EQ(mixed["usualAccountId"], nullptr);
}

// Each field takes a different path. Both PINs agree but are too short, so the value is dropped
// and the format reason given. "INV 204" loses its space but "INV-204" keeps its hyphen, so they
// still differ and the first is used. The date stays as read, without added zeros, and its reasons
// keep the order found, the reading's before the date's own. A name of 300 letters is cut to 200.
TEST_F(BillCaptureTest, TextFieldsCarryTheirReadingsReasons) {
  Json first = first_reading();
  Json second = second_reading();
  first["supplierPin"] = "P0512345";
  second["supplierPin"] = "p0512345";
  first["date"] = "2024-3-9";
  second.erase("date");
  first["invoiceNumber"] = "INV 204";
  second["invoiceNumber"] = "INV-204";
  first["supplierName"] = std::string(300, 'M');
  const Json draft = capture(Json{{"passes", Json::array({first, second})}});
  EXPECT_EQ(bill_field_text(draft["supplierPin"]),
            "null missing! This is not a KRA PIN (a letter, nine digits and a letter).");
  EXPECT_EQ(bill_field_text(draft["date"]),
            "2024-3-9 one_pass! Only one reading found this.|This date is in the future.");
  EXPECT_EQ(bill_field_text(draft["invoiceNumber"]), "INV204 disagreed! The two readings differ.");
  EXPECT_EQ(draft["supplierName"]["value"], std::string(200, 'M'));
}

TEST_F(BillCaptureTest, KrasRecordTakesOverFromThePhoto) {
  Json request = fixture_request();
  // No subtotal is given, so 11700.00 less 1600.00 makes it 10100.00. Both later warnings follow
  // from that: 16% of 10100.00 is 1616.00, more than 1.00 away from the VAT, and the lines'
  // 10000.00 meets neither the subtotal nor the total.
  request["etims"] = {{"supplierPin", " p051234567x "},
                      {"supplierName", " MKULIMA  SUPPLIES PLC "},
                      {"invoiceNumber", " inv 204 "},
                      {"date", "2024-02-28"},
                      {"vat", "1600.00"},
                      {"total", "11700.00"}};
  const Json draft = capture(request);
  EXPECT_EQ(draft["fromKra"], true);
  // KRA's name ends in PLC and the contact's in Ltd, so the exact match rests on the PIN.
  EXPECT_EQ(draft["supplierMatch"], "exact");
  EXPECT_EQ(draft["arithmeticOk"], false);
  EXPECT_EQ(
      draft["warnings"],
      Json::array({"The photo's total differs from KRA's record. KRA's values are used.",
                   "VAT is not 16% of the subtotal.", "The lines do not add up to the bill."}));
  EXPECT_EQ(bill_field_text(draft["supplierName"]), "MKULIMA SUPPLIES PLC kra");
  EXPECT_EQ(bill_field_text(draft["supplierPin"]), "P051234567X kra");
  EXPECT_EQ(bill_field_text(draft["invoiceNumber"]), "INV204 kra");
  EXPECT_EQ(bill_field_text(draft["date"]), "2024-02-28 kra");
  EXPECT_EQ(bill_field_text(draft["subtotal"]), "10100.00 kra") << "total less VAT";
  EXPECT_EQ(bill_field_text(draft["vat"]), "1600.00 kra");
  EXPECT_EQ(bill_field_text(draft["total"]), "11700.00 kra");
  EXPECT_EQ(bill_field_text(draft["lines"][1]["amount"]),
            "4000.00 one_pass! Only one reading found this.")
      << "the lines stay as read, and the money reasons go to the warnings";

  // With figures that fit the photo and the lines, the warnings go away. Without KRA's name the
  // field falls back to the photo's and says "agreed", so the source is decided field by field
  // even when fromKra is true.
  request["etims"]["subtotal"] = "10000.00";
  request["etims"]["total"] = "11600.00";
  request["etims"].erase("supplierName");
  const Json agreeing = capture(request);
  EXPECT_EQ(agreeing["warnings"], Json::array());
  EXPECT_EQ(agreeing["arithmeticOk"], true);
  EXPECT_EQ(bill_field_text(agreeing["supplierName"]), "Mkulima Supplies Ltd agreed");
}

TEST_F(BillCaptureTest, AnEarlierBillWithTheInvoiceNumberIsWarnedOf) {
  // The stored number, "inv- 204", differs from the reading's in case and by a space, and is still
  // found. The bill is created but never issued, so the warning does not wait for a bill to be
  // posted.
  Json earlier = bill_input("{mkulima}", 100, "exempt");
  earlier["supplierNumber"] = "inv- 204";
  ok("createBill", {earlier});
  const Json draft = capture(fixture_request());
  EXPECT_EQ(draft["warnings"],
            Json::array({"A record with this invoice number already exists. Check it is not a "
                         "duplicate."}));

  Json request = fixture_request();
  request["etims"] = {{"supplierPin", "P051234567X"},
                      {"invoiceNumber", "INV- 204"},
                      {"date", "2024-02-27"},
                      {"subtotal", "10000"},
                      {"vat", "1600"},
                      {"total", "11600"}};
  EXPECT_EQ(capture(request)["warnings"].size(), 1U) << "KRA's number with a space as well";
}

// Each request in the table names a thread, so a capture that marked the thread before refusing
// would leave a row for the check after the loop to find.
TEST_F(BillCaptureTest, RefusalsComeInTheStepsOrderAndWriteNothing) {
  const auto with = [](auto change) {
    Json request = fixture_request();
    request["threadId"] = "t-1";
    change(request);
    return request;
  };
  Json forty_one = Json::array();
  for (int i = 0; i < 41; ++i) forty_one.push_back(Json{{"description", "x"}, {"amount", "1"}});
  const std::string_view kFieldsRefused =
      "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  const struct {
    std::string_view name;
    Json request;
    std::string_view refusal;
  } kCases[] = {
      {"extra key", with([](Json& r) { r["passes"][0]["currency"] = "KES"; }), kFieldsRefused},
      {"a number for a text", with([](Json& r) { r["passes"][1]["total"] = 11600; }),
       kFieldsRefused},
      {"a line without description",
       with([](Json& r) { r["passes"][1]["lines"][0].erase("description"); }), kFieldsRefused},
      {"eTIMS without VAT", with([](Json& r) {
         // The missing VAT is a fault of the record's shape and is refused as the request is read,
         // with the general fields message. The eTIMS cases further down are complete records with
         // a bad value, and get messages of their own.
         r["etims"] = {
             {"supplierPin", "P051234567X"}, {"invoiceNumber", "1"}, {"date", "x"}, {"total", "1"}};
       }),
       kFieldsRefused},
      {"three readings", with([](Json& r) { r["passes"].push_back(r["passes"][0]); }),
       "INVALID_INPUT: Bill capture needs exactly two readings."},
      {"one reading", with([](Json& r) { r["passes"].erase(1); }),
       "INVALID_INPUT: Bill capture needs exactly two readings."},
      {"41 lines", with([&](Json& r) { r["passes"][1]["lines"] = forty_one; }),
       "TOO_LARGE: This bill has too many lines to capture. Enter it by hand."},
      {"eTIMS PIN", with([](Json& r) {
         r["etims"] = {{"supplierPin", "P05"},
                       {"invoiceNumber", "1"},
                       {"date", "x"},
                       {"vat", "0"},
                       {"total", "1"}};
       }),
       "INVALID_INPUT: The eTIMS lookup returned an invalid KRA PIN."},
      {"eTIMS amount", with([](Json& r) {
         // The amount has two letters O where zeros belong, so it looks like 1,600 but is not a
         // number. The PIN is valid here, since a bad one would be refused first.
         r["etims"] = {{"supplierPin", "P051234567X"},
                       {"invoiceNumber", "1"},
                       {"date", "x"},
                       {"vat", "1,6OO"},
                       {"total", "1"}};
       }),
       "INVALID_INPUT: The eTIMS lookup returned an invalid amount."},
      {"blank thread", with([](Json& r) { r["threadId"] = " \t"; }),
       "INVALID_INPUT: Enter a value within the allowed length."},
      {"long thread", with([](Json& r) { r["threadId"] = std::string(257, 't'); }),
       "INVALID_INPUT: Enter a value within the allowed length."},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(refusal("aiBillCapture", {c.request}), c.refusal) << c.name;
  }
  EXPECT_EQ(refusal("aiBillCapture", {}), kFieldsRefused) << "no argument";
  EXPECT_EQ(threads(), "");

  // Seeing purchases is not enough to capture a bill, for the assistant or for a member. For the
  // member the test checks merely that the call is refused, not the wording.
  books().session_actor = test_support::actor_via(core::ActorVia::assistant(), {"purchases.view"});
  EXPECT_EQ(refusal("aiBillCapture", {fixture_request()}),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission is "
            "needed.");
  books().session_actor = test_support::member_actor({"purchases.view"});
  EXPECT_NE(refusal("aiBillCapture", {fixture_request()}), "answered");
  // The restricted actor has to go before the next cases, or they would be refused for the missing
  // permission instead of for the company's pack.
  books().session_actor.reset();

  // An uncovered pack refuses even good readings, before they are counted.
  const auto company = get_meta_value(books(), std::string(kCompanyMetaKey));
  ASSERT_TRUE(company && *company);
  Json other = core::parse_json(**company);
  other["packId"] = "us";
  ASSERT_TRUE(set_meta_value(books(), kCompanyMetaKey, other.dump()));
  // The empty list of passes would be refused by itself for not being two readings. Getting the
  // coverage message instead shows that the pack is checked first.
  EXPECT_EQ(refusal("aiBillCapture", {Json{{"passes", Json::array()}}}),
            "OUT_OF_COVERAGE: No dated purchase tax pack is available.");
  exec("DELETE FROM meta WHERE key='company'");
  EXPECT_EQ(refusal("aiBillCapture", {fixture_request()}), "INVALID_INPUT: No company");
  EXPECT_EQ(threads(), "");
}

TEST_F(BillCaptureTest, ANamedThreadIsMarkedAsHoldingAnAttachment) {
  Json request = fixture_request();
  request["threadId"] = "t-1";
  capture(request);
  EXPECT_EQ(threads(), R"(["attachment"] t-1)");

  // The single grant purchases.edit is enough for the assistant to capture, in contrast to
  // purchases.view in the refusals above.
  books().session_actor = test_support::actor_via(core::ActorVia::assistant(), {"purchases.edit"});
  request["threadId"] = "t-2";
  EXPECT_EQ(capture(request)["supplierMatch"], "exact") << "the assistant may capture too";
}

// The bill the person confirmed, proposed as it was given.
class BillCaptureSaveTest : public BillCaptureTest {
 public:
  // The confirmed bill is meant to differ from the captured one: one line of 10 at 600.00 makes
  // 6000.00, while the capture has two lines making 10000.00. The save must accept that, as the
  // person's draft decides. The price is a parameter so that a test can send a second, different
  // bill under the same call id.
  Json save_request(std::string_view call_id, std::string_view unit_price = "600.00") {
    const Json line = {{"description", "Maize bran"},
                       {"quantity", "10"},
                       {"unitPrice", unit_price},
                       {"accountId", marks["{6200}"]},
                       {"taxClass", "standard"}};
    const Json draft = {{"contactId", marks["{mkulima}"]},
                        {"date", "2024-02-27"},
                        {"supplierNumber", "INV-204"},
                        {"amountBasis", "exclusive"},
                        {"lines", Json::array({line})}};
    return Json{{"callId", call_id}, {"capture", fixture_request()}, {"draft", draft}};
  }

  // call_id status thread_id, as rows_text orders the columns.
  std::string changes() { return rows_text("SELECT call_id,status,thread_id FROM ai_changesets"); }
};

TEST_F(BillCaptureSaveTest, TheConfirmedBillIsProposedUnderTheCapturesThread) {
  const Json request = save_request("call-1");
  const Json reply = ok("aiBillCaptureSave", {request});
  EXPECT_EQ(sorted(reply["capture"]), fixture_draft());
  const Json& change = reply["change"];
  EXPECT_EQ(change["status"], "proposed");
  EXPECT_EQ(change["request"]["title"], "Save captured bill draft");
  EXPECT_EQ(change["request"]["threadId"], "capture:call-1");
  EXPECT_EQ(change["request"]["typedMessages"], Json::array());
  // The draft is read into its record and written out again, so the comparison is made in the form
  // a change operation is written in, not in the form the request was typed in.
  const auto draft = changes::read_record<changes::AiPurchaseDraft>(request["draft"]);
  ASSERT_TRUE(draft);
  EXPECT_EQ(change["request"]["operations"],
            Json::array({changes::change_operation_to_value(
                changes::ChangeOperation{changes::BillCreate{*draft}})}))
      << "the draft exactly as given";
  EXPECT_EQ(change["preview"]["tainted"], true) << "the capture tainted the thread first";
  EXPECT_EQ(threads(), R"(["attachment"] capture:call-1)");
  EXPECT_EQ(changes(), "call-1 proposed capture:call-1");

  // The same save, as an array of its fields, answers the change already made.
  const Json again =
      ok("aiBillCaptureSave", {Json::array({"call-1", request["capture"], request["draft"]})});
  EXPECT_EQ(again["change"]["id"], change["id"]);
  EXPECT_EQ(refusal("aiBillCaptureSave", {save_request("call-1", "700.00")}),
            "CONFLICT: This call already has a different proposal.");
  EXPECT_EQ(changes(), "call-1 proposed capture:call-1");
}

// The assistant saving the capture reads the book context past its own gate.
TEST_F(BillCaptureSaveTest, TheAssistantProposesTheBillWithThePersonsGrants) {
  books().session_actor = test_support::actor_via(
      core::ActorVia::assistant(), {"purchases.view", "purchases.edit", "people.view"});
  const Json reply = ok("aiBillCaptureSave", {save_request("call-1")});
  EXPECT_EQ(reply["change"]["status"], "proposed");
  books().session_actor.reset();
  EXPECT_EQ(changes(), "call-1 proposed capture:call-1");
}

// The refusals fall at different steps: an unreadable draft (12.345 has three decimals) before the
// permission, the permission before the call id's length, and the count of readings inside the
// capture. None may leave a thread or a change behind, though a save without a thread would have
// used "capture:call-1".
TEST_F(BillCaptureSaveTest, ABadSaveProposesNothing) {
  EXPECT_EQ(refusal("aiBillCaptureSave", {save_request(std::string(161, 'c'))}),
            "INVALID_INPUT: Enter a value within the allowed length.");
  EXPECT_EQ(refusal("aiBillCaptureSave", {save_request("call-1", "12.345")}),
            "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
            "units greater than zero where required.");
  Json one_reading = save_request("call-1");
  one_reading["capture"]["passes"].erase(1);
  EXPECT_EQ(refusal("aiBillCaptureSave", {one_reading}),
            "INVALID_INPUT: Bill capture needs exactly two readings.");
  books().session_actor = test_support::actor_via(core::ActorVia::assistant(), {"purchases.view"});
  EXPECT_EQ(refusal("aiBillCaptureSave", {save_request("call-1")}),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission is "
            "needed.");
  books().session_actor.reset();
  EXPECT_EQ(threads(), "");
  EXPECT_EQ(changes(), "");

  // A call id of 160 bytes is within the limit; the thread named in the
  // capture is the change's.
  Json named = save_request(std::string(160, 'c'));
  // A thread given in the capture takes the place of the one made from the call id. The change and
  // the attachment mark must both use it, or the proposal would sit in a thread not marked by what
  // was read.
  named["capture"]["threadId"] = "t-9";
  EXPECT_EQ(ok("aiBillCaptureSave", {named})["change"]["request"]["threadId"], "t-9");
  EXPECT_EQ(threads(), R"(["attachment"] t-9)");
}

}  // namespace
}  // namespace tavoro::db

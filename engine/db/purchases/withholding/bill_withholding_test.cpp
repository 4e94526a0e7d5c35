/*
 * Exercises withholding elections through the engine's dispatch, from saving and refusing them to
 * the amounts a settlement keeps back. Most tests start from a two-line draft of 166,000, set
 * elections on it and compare either the stored JSON or the refusal's message. Bills that must be
 * posted or paid are put in that state by fixture helpers or direct SQL, and always after their
 * elections are set, because elections can only be set on a draft. The previews then check shares,
 * certificates already held and lines that have since been removed.
 */
#include "db/purchases/withholding/bill_withholding.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/base/testing/statement_trace.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class BillWithholdingTest : public test_support::PurchaseTest {
 public:
  void SetUp() override {
    PurchaseTest::SetUp();
    // Switched on for every test here, before any withholding method is called.
    set_module("withholding", true);
  }

  // Hands back the error instead of failing the test, so that refusals can be examined.
  core::Result<Json> call_with(std::string_view method, std::vector<Json> args) {
    return dispatch(books(), method, args);
  }

  // Sets the tax class and the rate separately, since the class, not the rate, decides whether a
  // line counts towards VAT withholding.
  Json classed_line(std::int64_t unit_price, std::string_view tax_class, std::int32_t rate_bps) {
    return {{"accountId", account("6100")}, {"description", "Advice"}, {"quantity", 1},
            {"unitPrice", unit_price},      {"taxClass", tax_class},   {"taxRateBps", rate_bps}};
  }

  // A draft of 166,000: 116,000 on its first line (100,000 standard-rated at
  // 16%) and 50,000 zero-rated on its second.
  Json draft() {
    return created(
        bill_input(contact("Consult Ltd"), Json::array({classed_line(100'000, "standard", 1'600),
                                                        classed_line(50'000, "zero_rated", 0)})));
  }
  std::string draft_id() { return draft()["id"].get<std::string>(); }

  core::Result<Json> set(std::string_view bill_id, Json elections) {
    return call_with("setBillWithholding",
                     {Json{{"billId", bill_id}, {"elections", std::move(elections)}}});
  }

  // Folds success and refusal into one string, so a table of cases can hold either in the same
  // column.
  std::string outcome(std::string_view bill_id, Json elections) {
    const auto stored = set(bill_id, std::move(elections));
    return stored ? "stored" : stored.error().message;
  }

  // Unset keys are sent as explicit nulls, which is also how elections are read back, so the same
  // helper builds both requests and expected answers.
  static Json election(std::string_view code, Json line_index = nullptr,
                       Json amount_override = nullptr, Json note = nullptr) {
    return {{"code", code},
            {"lineIndex", std::move(line_index)},
            {"amountOverride", std::move(amount_override)},
            {"note", std::move(note)}};
  }

  static Json repeated(const Json& one, std::size_t count) {
    Json many = Json::array();
    for (std::size_t i = 0; i < count; ++i) many.push_back(one);
    return many;
  }
};

constexpr std::string_view kOneOfEachKind =
    "Choose only one withholding code of each kind per line";

// Another writer may issue the draft between a read before the write and the
// write: the bill is read, and checked, with the write lock held.
TEST_F(BillWithholdingTest, TheBillIsCheckedUnderTheWriteLock) {
  const std::string bill = draft_id();
  // Tracing starts after the draft is created, so the statements that created it are not in the
  // trace.
  const test_support::StatementTrace trace(db());
  ASSERT_EQ(outcome(bill, Json::array({election("professional_resident")})), "stored");
  EXPECT_TRUE(trace.read_under_write_lock("SELECT * FROM bills WHERE id=?"));
}

// Most refused cases that carry two faults show which check runs first: count, then code, line,
// claim and override. All cases run against one draft, as a refusal stores nothing and a success
// replaces the list.
TEST_F(BillWithholdingTest, ElectionRefusalsComeInTheirOrder) {
  const std::string bill = draft_id();
  const Json income = election("professional_resident");
  struct Case {
    std::string_view name;
    Json elections;
    std::string_view outcome;
  };
  const std::vector<Case> cases = {
      // The count before any code is looked up; 2,000 pass it and meet the code.
      {"2,001", repeated(election("nope"), 2'001), "Too many withholding elections"},
      {"2,000", repeated(election("nope"), 2'000), "Unknown withholding code"},
      {"code before line", Json::array({election("nope", 9)}), "Unknown withholding code"},
      {"line past the last", Json::array({election("vat", 2)}), "Choose a bill line"},
      {"line before claims", Json::array({income, election("interest_resident", 2)}),
       "Choose a bill line"},
      {"line and whole bill", Json::array({election("professional_resident", 0), income}),
       kOneOfEachKind},
      {"whole bill then line", Json::array({income, election("interest_resident", 1)}),
       kOneOfEachKind},
      {"claims before override", Json::array({election("vat", 0), election("vat", 0, -1, "x")}),
       kOneOfEachKind},
      {"negative", Json::array({election("vat", 0, -1, "x")}), "Withholding cannot be negative"},
      {"no note", Json::array({election("vat", 0, 10)}), "Explain the withholding override"},
      {"blank note", Json::array({election("vat", 0, 0, " \t ")}),
       "Explain the withholding override"},
      {"note too long", Json::array({election("vat", 0, 0, std::string(4'097, 'n'))}),
       core::kTextTooLong},
      {"unknown key", Json::array({Json{{"code", "vat"}, {"rate", 1}}}), core::kCheckFields},
      {"no code", Json::array({Json{{"lineIndex", 0}}}), core::kCheckFields},
      // Accepted: one code of each kind on a line, whole-bill ones of both kinds,
      // an override of nothing explained, a note of exactly 4,096 bytes.
      {"income and vat on a line",
       Json::array({election("vat", 0), election("professional_resident", 0)}), "stored"},
      {"whole bill of each kind", Json::array({income, election("vat")}), "stored"},
      {"override of nothing", Json::array({election("vat", 0, 0, std::string(4'096, 'n'))}),
       "stored"},
      {"absent keys", Json::array({Json{{"code", "vat"}}}), "stored"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(bill, c.elections), c.outcome) << c.name;
  // The list is empty, so only the lookup of the bill can refuse.
  EXPECT_EQ(outcome("missing-bill", Json::array()), "Bill not found");
}

// No withholding settings are saved here, which shows that elections can be stored before the book
// applies their codes.
TEST_F(BillWithholdingTest, StoredElectionsReadBackWithEveryKeyAndTheirAuditEvent) {
  const std::string bill = draft_id();
  const auto none = call_with("billWithholding", {bill});
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_EQ(*none, (Json{{"billId", bill}, {"elections", Json::array()}}));

  // Keys are out of order and some are left out; the answer must come back in the fixed order with
  // nulls filled in.
  const Json elections = Json::array(
      {Json{{"note", "agreed"}, {"amountOverride", 500}, {"code", "professional_resident"}},
       Json{{"code", "vat"}, {"lineIndex", 0}}});
  const auto stored = set(bill, elections);
  ASSERT_TRUE(stored) << stored.error().message;
  const Json expected = {
      {"billId", bill},
      {"elections", Json::array({election("professional_resident", nullptr, 500, "agreed"),
                                 election("vat", 0)})}};
  EXPECT_EQ(*stored, expected);
  EXPECT_EQ(*call_with("billWithholding", {bill}), expected);
  // The audit detail is compared as text, so key order and nulls count as well as values. The
  // query expects exactly one event, which is why it runs before the second save.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.billId') AS a,"
                      "json_extract(detail,'$.elections') AS b FROM audit_log WHERE action=?",
                      {std::string("withholding.elections")}),
            bill + " " + expected["elections"].dump());

  // Setting again replaces the list whole.
  ASSERT_TRUE(set(bill, Json::array()));
  EXPECT_EQ((*call_with("billWithholding", {bill}))["elections"], Json::array());
}

TEST_F(BillWithholdingTest, ElectionsAreFrozenOnceTheBillLeavesDraft) {
  const std::string bill = draft_id();
  ASSERT_TRUE(set(bill, Json::array({election("vat")})));
  // Moves the bill out of draft directly, without going through the issue of a bill.
  exec("UPDATE bills SET status='approved'");
  EXPECT_EQ(outcome(bill, Json::array()),
            "Set withholding on a draft bill; replace a posted bill to change it");
  // A list that is also too long and full of unknown codes still gets the draft refusal, so the
  // status is checked first.
  EXPECT_EQ(outcome(bill, repeated(election("nope"), 2'001)),
            "Set withholding on a draft bill; replace a posted bill to change it");
  // The same freeze holds below the engine's methods: the database itself refuses SQL that changes
  // or deletes the row.
  for (std::string_view sql :
       {"UPDATE bill_withholding SET elections='[]'", "DELETE FROM bill_withholding"}) {
    const auto changed = sql_execute(db(), sql);
    ASSERT_FALSE(changed) << sql;
    EXPECT_EQ(changed.error().code, "RECORD_KEPT") << sql;
  }
  // The single election set while the bill was a draft has survived every attempt.
  EXPECT_EQ((*call_with("billWithholding", {bill}))["elections"].size(), 1u);
}

TEST_F(BillWithholdingTest, PreviewWithholdsTheShareOfWhatASettlementPays) {
  // The book has to be a VAT agent for the VAT code to withhold; no income codes are needed for
  // this test.
  ASSERT_TRUE(call("saveWithholdingSettings", R"([{"vatAgent":true,"incomeCodes":[]}])"));
  const std::string bill = draft_id();
  // The VAT code counts the standard-rated line only: 2% of 100,000.
  ASSERT_TRUE(set(bill, Json::array({election("vat")})));
  // 83,000 is half of the 166,000 total. The whole bill would withhold 2,000 on a base of 100,000,
  // so this settlement takes 1,000 on 50,000 and pays out 82,000.
  const auto half = call_with("previewBillWithholding",
                              {Json::array({Json{{"billId", bill}, {"amount", 83'000}}})});
  ASSERT_TRUE(half) << half.error().message;
  EXPECT_EQ(*half, (Json{{"gross", 83'000},
                         {"cash", 82'000},
                         {"withheld", 1'000},
                         {"deductions", Json::array({Json{{"billId", bill},
                                                          {"code", "vat"},
                                                          {"kind", "vat"},
                                                          {"taxable", 50'000},
                                                          {"rateBps", 200},
                                                          {"amount", 1'000},
                                                          {"note", nullptr}}})},
                         {"warnings", Json::array()}}));

  const auto empty = call_with("previewBillWithholding", {Json::array()});
  ASSERT_TRUE(empty);
  // Compared as text to fix the order of the keys too. Settling nothing is a valid request that
  // answers zeros.
  EXPECT_EQ(empty->dump(), R"({"gross":0,"cash":0,"withheld":0,"deductions":[],"warnings":[]})");
  // One unit more than the balance and zero are the nearest amounts outside the accepted range of
  // 1 to 166,000.
  for (const Json& settlements : {Json::array({Json{{"billId", bill}, {"amount", 166'001}}}),
                                  Json::array({Json{{"billId", bill}, {"amount", 0}}})}) {
    const auto refused = call_with("previewBillWithholding", {settlements});
    ASSERT_FALSE(refused) << settlements.dump();
    EXPECT_EQ(refused.error().message, "Allocate a positive amount up to the bill balance");
  }
}

// The bill form's preview is the payment's own working over the lines as typed:
// the cash is the bill with its VAT less what is withheld, never the net less it.
TEST_F(BillWithholdingTest, ADraftBeingTypedPreviewsAsTheWholeBillWouldBePaid) {
  ASSERT_TRUE(call("saveWithholdingSettings",
                   R"([{"vatAgent":true,"incomeCodes":["professional_resident"]}])"));
  // These must match the lines of draft(), because the two previews are compared with each other
  // below.
  const Json lines = Json::array(
      {classed_line(100'000, "standard", 1'600), classed_line(50'000, "zero_rated", 0)});
  const Json elections = Json::array({election("professional_resident", 0), election("vat")});
  const std::string bill = draft_id();
  ASSERT_TRUE(set(bill, elections));
  const auto paid = call_with("previewBillWithholding",
                              {Json::array({Json{{"billId", bill}, {"amount", 166'000}}})});
  ASSERT_TRUE(paid) << paid.error().message;
  const auto typed =
      call_with("previewDraftBillWithholding", {Json{{"lines", lines}, {"elections", elections}}});
  ASSERT_TRUE(typed) << typed.error().message;
  EXPECT_EQ((*typed)["gross"], 166'000);
  EXPECT_EQ((*typed)["withheld"], 5'000 + 2'000);
  EXPECT_EQ((*typed)["cash"], 159'000);
  Json same = *paid;
  // A draft being typed has no id, so the stored bill's ids are blanked before the comparison;
  // everything else must be equal.
  for (Json& deduction : same["deductions"]) deduction["billId"] = "";
  EXPECT_EQ(*typed, same);

  const auto unknown =
      call_with("previewDraftBillWithholding",
                {Json{{"lines", lines}, {"elections", Json::array({election("nope")})}}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "Unknown withholding code");
  // The elections key is required even when there are none to send; leaving it out is invalid
  // input, not an empty list.
  const auto stray = call_with("previewDraftBillWithholding", {Json{{"lines", lines}}});
  ASSERT_FALSE(stray);
  EXPECT_EQ(stray.error().code, "INVALID_INPUT");
}

TEST_F(BillWithholdingTest, CertificatesOfLiveSettlementsAreTakenOffWhatIsStillDue) {
  ASSERT_TRUE(call("saveWithholdingSettings", R"([{"vatAgent":true,"incomeCodes":[]}])"));
  // One line of 100,000 with 16% VAT makes a bill of 116,000, on which the VAT code withholds
  // 2,000 in all.
  const Json draft_bill = created(bill_input(contact("Consult Ltd"), Json::array({line(100'000)})));
  const std::string bill = draft_bill["id"].get<std::string>();
  // Has to come before the bill is posted, since elections are refused after that.
  ASSERT_TRUE(set(bill, Json::array({election("vat")})));
  stand_bill_posted(draft_bill);
  const std::string payment_entry = stand_bill_payment(draft_bill, 58'000, "p-1");
  // Ties the certificate to the payment's entry, whose live flag decides whether the 1,000 still
  // counts. The bill and code must match the election for it to be deducted.
  ASSERT_TRUE(sql_execute(
      db(),
      "INSERT INTO withholding_certificates(id,contact_id,supplier_pin,supplier_name,date,code,"
      "kind,taxable,amount,rate_bps,entry_id,bill_id) VALUES('c-1',?,'','Consult Ltd',"
      "'2024-02-01','vat','vat',50000,1000,200,?,?)",
      {draft_bill["input"]["contactId"].get<std::string>(), payment_entry, bill}));
  const auto preview = [&](std::int64_t amount) {
    const auto answer = call_with("previewBillWithholding",
                                  {Json::array({Json{{"billId", bill}, {"amount", amount}}})});
    // An ASSERT cannot be used in a lambda that returns a value, so a failure is recorded here and
    // a null is returned in place of the deduction.
    EXPECT_TRUE(answer) << answer.error().message;
    return answer ? (*answer)["deductions"][0] : Json();
  };
  // The first half was paid with its 1,000 certified: the rest takes the other 1,000.
  EXPECT_EQ(preview(58'000)["amount"], 1'000);
  EXPECT_EQ(preview(58'000)["taxable"], 50'000);
  // A quarter more is due 1,500 in all, of which 1,000 is certified.
  EXPECT_EQ(preview(29'000)["amount"], 500);

  // Once the payment's entry is no longer live its certificate holds nothing, and
  // the bill reads unpaid again: the whole bill withholds the whole 2,000.
  exec("UPDATE entry_state SET live=0 WHERE entry_id='" + payment_entry + "'");
  // The 58,000 is outstanding again, so the full 116,000 can be settled; while the payment was
  // live this amount would have exceeded the balance.
  EXPECT_EQ(preview(116'000)["amount"], 2'000);
}

TEST_F(BillWithholdingTest, AnElectionOnALineTheDraftNoLongerHasStopsThePreview) {
  const Json bill = draft();
  const std::string id = bill["id"].get<std::string>();
  ASSERT_TRUE(set(id, Json::array({election("professional_resident", 1)})));
  Json input = bill["input"];
  input["lines"].erase(1);
  ASSERT_TRUE(call_with("updateDraftBill", {id, input}));
  const auto refused =
      call_with("previewBillWithholding", {Json::array({Json{{"billId", id}, {"amount", 1'000}}})});
  // The amount of 1,000 is well within the balance, so the stale election is the only cause of the
  // refusal.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Update the withholding election after changing bill lines");
  // Setting them again is checked against the lines the draft has now.
  EXPECT_EQ(outcome(id, Json::array({election("professional_resident", 1)})), "Choose a bill line");
  // Saving a list that fits the remaining line replaces the stale one.
  EXPECT_EQ(outcome(id, Json::array({election("professional_resident", 0)})), "stored");
}

}  // namespace
}  // namespace tavoro::db

// taxWorking through the engine entry: the book's lines folded per day reach
// the pack of the book, and the method's own refusals come before the pack's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/base/testing/statement_trace.hpp"
#include "db/books/tax_working/tax_working_read.hpp"
#include "db/books/testing/journal_fixture.hpp"

// A namespace of its own keeps the helpers apart from other tests in a unity batch.
namespace tavoro::db::tax_working_road_test {
namespace {

using core::Json;

class TaxWorkingRoadTest : public test_support::JournalTest {
 public:
  void SetUp() override {
    JournalTest::SetUp();
    add_dimension("b-1", "branch");
    add_dimension("b-2", "branch");
    add_dimension("d-1", "department");
    exec(
        "INSERT INTO accounts(id,code,name,type,tax_tag,archived) VALUES"
        "('vat-out','2100','Output VAT','liability','ke.vat.output',0),"
        "('vat-in','1300','Input VAT','asset','ke.vat.input',0),"
        "('za-out','2200','SA output VAT','liability','za.vat.output',0)");
  }

  void set_pack(std::string_view pack) {
    exec(R"(INSERT OR REPLACE INTO meta(key,value) VALUES('company','{"name":"Duka","packId":")" +
         std::string(pack) +
         R"(","packVersion":"1","currency":"KES","fiscalYearStart":"01-01",)"
         R"("createdAt":"2024-01-01T00:00:00.000Z","startDate":"2024-01-01","lockDate":null}'))");
  }

  void post_lines(std::string_view date, std::string_view lines) {
    posted_id(test_support::draft_text(date, lines));
  }

  Json working(std::string_view query) {
    const auto reply = call("taxWorking", "[" + std::string(query) + "]");
    EXPECT_TRUE(reply) << query << ": " << reply.error().message;
    return reply ? *reply : Json();
  }

  // A purchase of the VAT paid out of cash, with its analysis row and no evidence.
  std::string vat_purchase(std::string_view date, std::int64_t net, std::int64_t vat) {
    const std::string id = posted_id(test_support::draft_text(
        date, R"([{"accountId":"vat-in","amount":)" + std::to_string(vat) +
                  R"(},{"accountId":"cash","amount":-)" + std::to_string(vat) + "}]"));
    exec("INSERT INTO entry_vat(entry_id,kind,tax_class,rate_bps,net,vat) VALUES('" + id +
         "','purchase','standard',1600," + std::to_string(net) + "," + std::to_string(vat) + ")");
    return id;
  }

  Json left_out(std::string_view to) {
    const auto reply = call("inputVatLeftOut", Json::array({to}).dump());
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : Json();
  }

  core::EngineError refusal(std::string_view query) {
    const auto reply = call("taxWorking", "[" + std::string(query) + "]");
    EXPECT_FALSE(reply) << query;
    return reply ? core::EngineError{} : reply.error();
  }
};

constexpr std::string_view kMarchVat =
    R"({"kind":"tax_working","obligation":"vat","period":{"from":"2024-03-01","to":"2024-03-31"}})";

// A reversed purchase is left out as each month's return counts it: in its own
// month, and taken back in the month of a reversal that falls in another; one
// reversed within its month, or after the day asked for, nowhere else.
TEST_F(TaxWorkingRoadTest, AReversedPurchaseIsLeftOutAsEachMonthsReturnCountsIt) {
  set_pack("ke");
  const std::string february = vat_purchase("2024-02-10", 1'000, 160);
  const std::string march = vat_purchase("2024-03-06", 500, 80);
  for (const auto& [id, date] :
       {std::pair{february, "2024-03-04"}, std::pair{march, "2024-03-20"}}) {
    ASSERT_TRUE(call("reverseEntry", Json::array({id, date}).dump()));
  }
  EXPECT_EQ(left_out("2024-03-31"), core::parse_json(R"([
    {"name": "Till takings", "date": "2024-02-10", "vat": 160, "reason": "missing-invoice"},
    {"name": "Till takings", "date": "2024-03-04", "vat": -160, "reason": "missing-invoice"}])"));
  EXPECT_EQ(left_out("2024-02-29"), core::parse_json(R"([
    {"name": "Till takings", "date": "2024-02-10", "vat": 160, "reason": "missing-invoice"}])"));
}

// The working claims the input VAT the purchases file claims: a purchase without
// its eTIMS evidence is left out of its month, and of the credit that month
// brings forward, until the evidence comes.
TEST_F(TaxWorkingRoadTest, AKenyanVatWorkingClaimsOnlyPurchasesWithTheirEvidence) {
  set_pack("ke");
  const std::string february = vat_purchase("2024-02-10", 1'000, 160);
  vat_purchase("2024-03-06", 500, 80);
  post_lines("2024-03-05", R"([{"accountId":"cash","amount":1160},
                              {"accountId":"vat-out","amount":-160},
                              {"accountId":"sales","amount":-1000}])");
  const auto figures = [this] {
    std::string text;
    const Json reply = working(kMarchVat);
    for (const Json& line : reply["lines"]) {
      text += line["label"].get<std::string>() + " " +
              (line["amount"].is_null() ? line["note"].get<std::string>() : line["amount"].dump()) +
              "; ";
    }
    return text;
  };
  const std::string march =
      "Output VAT (on sales) 160; Input VAT (on purchases) 0; Input VAT left out 1 purchase left "
      "out: no eTIMS invoice or supplier PIN yet. It would add KSh 0.80 of input VAT.; Till "
      "takings, 6 Mar 2024 KSh 0.80 VAT: no eTIMS invoice number yet; VAT withheld by customers "
      "0; ";
  EXPECT_EQ(figures(), march + "VAT payable 160; ");
  // What a working computed outside the engine is given to claim the same.
  EXPECT_EQ(left_out("2024-03-31"), core::parse_json(R"([
    {"name": "Till takings", "date": "2024-02-10", "vat": 160, "reason": "missing-invoice"},
    {"name": "Till takings", "date": "2024-03-06", "vat": 80, "reason": "missing-invoice"}])"));
  EXPECT_EQ(call("inputVatLeftOut", R"(["2024-02-30"])").error().message,
            "Enter a valid date in YYYY-MM-DD format");
  // February's evidence arrives: its 160 is a credit brought into March.
  exec("INSERT INTO purchase_evidence(entry_id,supplier_tax_id,invoice_ref) VALUES('" + february +
       "','P051234567X','KRAMW0010000001')");
  EXPECT_EQ(figures(), march + "VAT credit brought forward 160; VAT payable 0; ");
}

TEST_F(TaxWorkingRoadTest, AKenyanBookRunsTheKenyanWorkingOverItsPostedLines) {
  set_pack("ke");
  // February leaves a credit of 40; two March sales on one day fold into one
  // line; April is after the period.
  post_lines("2024-02-10", R"([{"accountId":"vat-in","amount":160},
                              {"accountId":"vat-out","amount":-120},
                              {"accountId":"cash","amount":-40}])");
  post_lines("2024-03-05", R"([{"accountId":"cash","amount":1160},
                              {"accountId":"vat-out","amount":-160},
                              {"accountId":"sales","amount":-1000}])");
  post_lines("2024-03-05", R"([{"accountId":"cash","amount":580},
                              {"accountId":"vat-out","amount":-80},
                              {"accountId":"sales","amount":-500}])");
  post_lines("2024-04-02", R"([{"accountId":"cash","amount":116},
                              {"accountId":"vat-out","amount":-16},
                              {"accountId":"sales","amount":-100}])");
  const Json reply = working(kMarchVat);
  EXPECT_EQ(reply, core::parse_json(R"j({
    "title": "VAT working",
    "period": {"from": "2024-03-01", "to": "2024-03-31"},
    "lines": [{"label": "Output VAT (on sales)", "amount": 240},
              {"label": "Input VAT (on purchases)", "amount": 0},
              {"label": "VAT withheld by customers", "amount": 0},
              {"label": "VAT credit brought forward", "amount": 40},
              {"label": "VAT payable", "amount": 200, "emphasis": true}],
    "warnings": ["Input VAT is only claimable when the purchase is backed by a valid eTIMS invoice. Check the eTIMS evidence report."],
    "dueDate": "2024-04-20",
    "usesUnverifiedRules": false,
    "obligation": "ke.vat"})j"));

  // A full id is used as given.
  EXPECT_EQ(
      working(
          R"({"kind":"tax_working","obligation":"ke.vat","period":{"from":"2024-03-01","to":"2024-03-31"}})"),
      reply);
}

TEST_F(TaxWorkingRoadTest, TheFilterNarrowsTheLinesRead) {
  set_pack("ke");
  post_lines("2024-03-05", R"([{"accountId":"cash","amount":116,"dims":{"branch":"b-1"}},
                              {"accountId":"vat-out","amount":-16,"dims":{"branch":"b-1"}},
                              {"accountId":"sales","amount":-100}])");
  post_lines("2024-03-06", R"([{"accountId":"cash","amount":232,"dims":{"branch":"b-2"}},
                              {"accountId":"vat-out","amount":-32,"dims":{"branch":"b-2"}},
                              {"accountId":"sales","amount":-200,"dims":{"branch":"b-2"}}])");
  // The branch's output VAT of that day in a second combination of tags.
  post_lines("2024-03-05",
             R"([{"accountId":"cash","amount":4,"dims":{"branch":"b-1","department":"d-1"}},
                 {"accountId":"vat-out","amount":-4,"dims":{"branch":"b-1","department":"d-1"}}])");
  const Json all = working(kMarchVat);
  const Json branch = working(
      R"({"kind":"tax_working","obligation":"vat","filter":{"branchId":"b-1"},
          "period":{"from":"2024-03-01","to":"2024-03-31"}})");
  EXPECT_EQ(all["lines"][0]["amount"], 52);
  EXPECT_EQ(branch["lines"][0]["amount"], 20);
  // Text that could change the statement is only ever a bound value.
  const Json quoted = working(
      R"({"kind":"tax_working","obligation":"vat","filter":{"branchId":"b-1' OR 1=1 --"},
          "period":{"from":"2024-03-01","to":"2024-03-31"}})");
  EXPECT_EQ(quoted["lines"][0]["amount"], 0);
}

TEST_F(TaxWorkingRoadTest, RefusalsInTheirOrder) {
  set_pack("ke");
  struct Case {
    const char* pack;
    const char* query;
    core::EngineError expected;
  };
  const Case cases[] = {
      {"ke", R"({"kind":"tax_working","period":{"to":"2024-03-31"}})",
       core::missing_value("Choose the tax obligation.")},
      {"ke", R"({"kind":"tax_working","obligation":"za.vat201","period":{"to":"2024-03-31"}})",
       core::out_of_coverage("Unknown Kenyan tax working")},
      {"ke", R"({"kind":"tax_working","obligation":"paye","period":{"to":"2024-03-31"}})",
       core::out_of_coverage("Unknown Kenyan tax working")},
      {"ke", R"({"kind":"tax_working","obligation":"tot","period":{"to":"2019-12-31"}})",
       core::out_of_coverage("No value in effect on 2019-12-31")},
      {"za", R"({"kind":"tax_working","obligation":"vat","period":{"to":"2025-03-31"}})",
       core::out_of_coverage("Unknown South African tax working")},
      {"ng", R"({"kind":"tax_working","obligation":"vat","period":{"to":"2024-03-31"}})",
       core::out_of_coverage(
           "This pack has no registered tax working. Read the tax ledger metric.")},
      {"ke", R"({"kind":"tax_working","obligation":"vat","period":{"to":"2024-03-31"},"x":1})",
       core::fields_error()},
      {"ke", R"({"obligation":"vat","period":{"to":"2024-03-31"}})", core::fields_error()},
  };
  for (const Case& c : cases) {
    set_pack(c.pack);
    EXPECT_EQ(refusal(c.query), c.expected) << c.pack << " " << c.query;
  }

  set_pack("ke");
  ctx->session_actor = test_support::member_actor({"sales.view"});
  EXPECT_FALSE(call("taxWorking", "[" + std::string(kMarchVat) + "]"));
  ctx->session_actor = test_support::member_actor({"tax.view"});
  EXPECT_TRUE(call("taxWorking", "[" + std::string(kMarchVat) + "]"));
}

// The obligation is an argument: its absence is told before the history is read.
TEST_F(TaxWorkingRoadTest, AMissingObligationReadsNoHistory) {
  set_pack("ke");
  post_lines("2024-03-05",
             R"([{"accountId":"cash","amount":100},{"accountId":"sales","amount":-100}])");
  const test_support::StatementTrace trace(db());
  EXPECT_EQ(refusal(R"({"kind":"tax_working","period":{"to":"2024-03-31"}})"),
            core::missing_value("Choose the tax obligation."));
  EXPECT_EQ(trace.count("FROM entry_lines"), 0u);
  EXPECT_EQ(trace.count("FROM account_daily"), 0u);
}

// Lines written straight into the journal tables, faster than postings:
// one line on the account per day from `first_day`, `days` days long, ids from
// `prefix`.
std::string daily_lines_sql(std::string_view prefix, int days, std::string_view first_day,
                            std::string_view amount, std::string_view account) {
  const std::string dates =
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
      std::to_string(days - 1) + ") ";
  const std::string id = "'" + std::string(prefix) + "-'||i";
  return dates +
         "INSERT INTO entries(id,seq,date,memo,source,claim_id,created_at,prev_hash,hash) "
         "SELECT " +
         id + ",(SELECT COUNT(*) FROM entries)+100000+i,date('" + std::string(first_day) +
         "','+'||i||' days'),'m','manual','c','2024-01-01T00:00:00.000Z','','' FROM n;" + dates +
         "INSERT INTO entry_lines(entry_id,line_no,account_id,amount) SELECT " + id + ",1,'" +
         std::string(account) + "'," + std::string(amount) + " FROM n;";
}

TEST_F(TaxWorkingRoadTest, AtMostFortyThousandDaysOfHistory) {
  set_pack("ke");
  exec(daily_lines_sql("d", 40'000, "1900-01-01", "1", "cash"));
  EXPECT_TRUE(call("taxWorking", "[" + std::string(kMarchVat) + "]"));
  exec(daily_lines_sql("more", 1, "2024-03-31", "1", "cash"));
  EXPECT_EQ(refusal(kMarchVat),
            core::too_large("This book has more than a century of daily tax history."));
}

TEST_F(TaxWorkingRoadTest, ASouthAfricanBookRunsTheSouthAfricanWorking) {
  set_pack("za");
  post_lines("2025-03-10", R"([{"accountId":"cash","amount":115},
                              {"accountId":"za-out","amount":-15},
                              {"accountId":"sales","amount":-100}])");
  const Json reply = working(
      R"({"kind":"tax_working","obligation":"vat201","period":{"from":"2025-03-01","to":"2025-04-30"}})");
  EXPECT_EQ(reply["title"], "VAT201 working");
  EXPECT_EQ(reply["lines"][2],
            core::parse_json(R"({"label":"VAT payable to SARS","amount":15,"emphasis":true})"));
  EXPECT_EQ(reply["dueDate"], "2025-05-30");
  EXPECT_EQ(reply["usesUnverifiedRules"], true);
  EXPECT_EQ(reply["obligation"], "za.vat201");
}

}  // namespace
}  // namespace tavoro::db::tax_working_road_test

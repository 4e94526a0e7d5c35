/*
 * Checks payroll lines from their editable input, through their stored JSON, to the SQL rows that
 * hold them. The first tests work on values alone: input is parsed and priced, and a computed line
 * is serialized and read back. The later ones insert runs and lines straight into a test database,
 * so a run can be put in a chosen state without the commands that would normally lead there. Lines
 * come from the real calculation, so the stored JSON has the shape the reader expects.
 */
#include "db/payroll/lines/payroll_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/payroll/payroll_reading.hpp"
#include "db/payroll/result/line_calculation.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::one_of;
using test_support::pay_item;
using test_support::pay_record;

// Computes a real line for June 2025 with the same basic pay in the input and in the employee
// record. A failed calculation is reported and an empty line returned, so the error is not
// dereferenced and the test carries on.
PayrollLine worked_line(std::string id, std::string run_id, std::vector<PayrollItem> items) {
  PayrollLineInput input;
  input.basic_pay = 5'000'000;
  input.items = std::move(items);
  const Employee employee{.id = "e-1", .data = pay_record("Wanjiru", 5'000'000), .warnings = {}};
  auto line = compute_payroll_line(id, run_id, employee, input,
                                   test_support::month_of("2025-06-01", "2025-06-30"));
  EXPECT_TRUE(line) << line.error().message;
  return line ? *line : PayrollLine{};
}

TEST(LineInput, ReadingTheEditablePart) {
  const auto plain = read_line_input_text(R"({"basicPay":5000000,"items":[],"overrides":[]})");
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(line_basic_amount(*plain), 5'000'000) << "no units: one period";
  EXPECT_FALSE(plain->hr_note);
  EXPECT_EQ(
      line_input_to_json(*plain).dump(),
      R"({"basicPay":5000000,"basicUnitsMilli":null,"items":[],"overrides":[],"hrNote":null})");
  // The array form gives the members by position, in the order the object form prints them. Units
  // are in thousandths: 100000 * 2500 / 1000 = 250000.
  const auto units = read_line_input_text(R"([100000,2500,[],[],null])");
  ASSERT_TRUE(units) << units.error().message;
  EXPECT_EQ(line_basic_amount(*units), 250'000);
  EXPECT_FALSE(read_line_input_text(R"({"basicPay":1,"items":[],"overrides":[],"note":"x"})"));
  EXPECT_FALSE(read_line_input_text(
      R"({"basicPay":1,"items":[],"overrides":[{"figure":"tax","amount":1,"reason":"r"}]})"));
  // This input is built directly, not parsed, so the limit is shown to hold in the calculation
  // too. 1'000'001 is one thousandth over 1,000 units.
  EXPECT_EQ(line_basic_amount(PayrollLineInput{.basic_pay = 1, .basic_units_milli = 1'000'001})
                .error()
                .message,
            "Enter at most 1,000 days or periods");
}

TEST(PayrollLineRecord, AStoredLineReadsBackAndSkipsWhatItDoesNotKnow) {
  PayrollLine line = worked_line(
      "l-1", "r-1",
      {one_of(pay_item("sacco", PayItemKind::Deduction, PayItemTreatment::Sacco, false, false),
              100'000)});
  // Filled in so that the round trip covers the optional snapshot and the later erase has
  // something to remove.
  line.hr_snapshot = HrPayrollSnapshot{.fingerprint = "abc", .generated = line.input};
  core::Json stored = serialize_payroll_line(line);
  // Counts the top-level members, so adding or dropping one in the stored form must be matched
  // here.
  EXPECT_EQ(stored.size(), 16U);
  EXPECT_EQ(stored["itemAmounts"], core::Json::array({100'000}));
  EXPECT_EQ(deserialize_payroll_line(stored.dump()), line);

  // Unknown members are ignored at the top level and inside result, and the line read back is
  // still equal.
  core::Json extra = stored;
  extra["note"] = "kept out";
  extra["result"]["bonusFigure"] = 1;
  EXPECT_EQ(deserialize_payroll_line(extra.dump()), line);
  // A member the line does not know, given twice, is refused as any repeat is.
  std::string twice = extra.dump();
  // Position 1 is just after the opening brace, so the text stays well formed and the repeated key
  // is what gets it refused.
  twice.insert(1, R"("note":"again",)");
  EXPECT_FALSE(deserialize_payroll_line(twice));

  core::Json no_snapshot = stored;
  no_snapshot.erase("hrSnapshot");
  const auto read = deserialize_payroll_line(no_snapshot.dump());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_FALSE(read->hr_snapshot);
  // The last band may lack upTo, unlike the members removed below, whose absence fails the read.
  core::Json open_band = stored;
  open_band["result"]["bands"].back().erase("upTo");
  EXPECT_TRUE(deserialize_payroll_line(open_band.dump()));

  for (const char* missing : {"ratesEffectiveFrom", "result"}) {
    core::Json broken = stored;
    broken.erase(missing);
    EXPECT_EQ(deserialize_payroll_line(broken.dump()).error().code, "STORAGE_ERROR") << missing;
  }
  core::Json no_cost = stored;
  no_cost["calculated"].erase("employerCost");
  EXPECT_FALSE(deserialize_payroll_line(no_cost.dump()));
  core::Json input_extra = stored;
  input_extra["input"]["note"] = "x";
  EXPECT_FALSE(deserialize_payroll_line(input_extra.dump())) << "the input refuses unknown keys";
  EXPECT_EQ(worked_line("l-2", "r-1", {}).item_amounts.size(), 0U);
}

// Writes runs and lines with plain SQL, leaving the run's status, entry and reversal to each test.
class LiveRuns : public test_support::PayrollTest {
 public:
  // A posted or reversed run names its entries; the journal is not the matter
  // here, so the entries are not made and the foreign keys are off.
  void add_run(std::string_view id, std::string_view status, std::string_view entry_id = {},
               std::string_view reversal_id = {}) {
    exec("PRAGMA foreign_keys=OFF");
    exec(
        "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
        "settings_json,business_name,created_at,period_start,period_end,entry_id,"
        "reversal_entry_id) VALUES('" +
        std::string(id) + "','2025-06','monthly','2025-06-28','regular','" + std::string(status) +
        "','{}','{}','Duka','2025-06-01T00:00:00Z','2025-06-01','2025-06-30'," +
        (entry_id.empty() ? "NULL" : "'" + std::string(entry_id) + "'") + "," +
        (reversal_id.empty() ? "NULL" : "'" + std::string(reversal_id) + "'") + ")");
  }
  // The run argument fills the run_id column, while the JSON carries the id given to worked_line;
  // callers pass the same id to both. The employee is fixed as e-1.
  void add_line(std::string_view run, const PayrollLine& line, bool removed = false) {
    const auto done = sql_execute(
        db(),
        "INSERT INTO payroll_lines(id,run_id,employee_id,data_json,removed_at) VALUES(?,?,?,?,?)",
        {SqlValue(line.id), SqlValue(std::string(run)), SqlValue(std::string("e-1")),
         SqlValue(serialize_payroll_line(line).dump()),
         removed ? SqlValue(std::string(test_support::kFixedNow)) : SqlValue()});
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(done) << done.error().message;
  }
};

TEST_F(LiveRuns, AnItemsTotalCountsOnlyLiveLines) {
  store_employee("e-1", pay_record("Wanjiru", 5'000'000));
  const PayItemDefinition earning =
      pay_item("leave:l-9", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true);
  // Same item id with the opposite kind, so the total has to be signed and not a plain sum.
  PayItemDefinition deduction = earning;
  deduction.kind = PayItemKind::Deduction;
  add_run("r-draft", "draft");
  add_run("r-paid", "paid");
  add_run("r-gone", "discarded");
  add_run("r-removed", "draft");
  add_run("r-note", "draft");
  // Has both an entry and a reversal, so its line must not count. Here e-1 is an entry id,
  // unrelated to the employee e-1.
  add_run("r-reversed", "approved", "e-1", "e-2");
  add_line("r-draft", worked_line("l-1", "r-draft", {one_of(earning, 100'000)}));
  add_line("r-paid", worked_line("l-2", "r-paid", {one_of(deduction, 30'000)}));
  // The lines that must not count carry an amount of 1, so counting one by mistake would shift the
  // expected total.
  add_line("r-gone", worked_line("l-3", "r-gone", {one_of(earning, 1)}));
  add_line("r-removed", worked_line("l-4", "r-removed", {one_of(earning, 1)}), true);
  PayrollLine noted = worked_line("l-5", "r-note", {});
  // The note quotes the item's id although the line has no items, so finding the id in the stored
  // text is not enough to count the line.
  noted.input.hr_note = "\"leave:l-9\" paid elsewhere";
  add_line("r-note", noted);
  add_line("r-reversed", worked_line("l-6", "r-reversed", {one_of(earning, 1)}));

  // 100'000 earned in the draft less 30'000 deducted in the paid run gives 70'000. Leaving out
  // r-draft leaves -30'000, and an item found in no live line gives no value instead of 0.
  EXPECT_EQ(item_total_in_live_runs(books(), "e-1", "leave:l-9", std::nullopt), 70'000);
  EXPECT_EQ(item_total_in_live_runs(books(), "e-1", "leave:l-9", "r-draft"), -30'000);
  EXPECT_EQ(item_total_in_live_runs(books(), "e-1", "leave:l-8", std::nullopt), std::nullopt);
}

TEST_F(LiveRuns, ALineOfAPostedRunIsNotChanged) {
  store_employee("e-1", pay_record("Wanjiru", 5'000'000));
  add_run("r-posted", "approved", "e-1");
  add_run("r-draft", "draft");
  add_line("r-posted", worked_line("l-1", "r-posted", {}));
  add_line("r-draft", worked_line("l-2", "r-draft", {}));
  // The store answers every trigger's refusal as RECORD_KEPT.
  for (const char* sql : {"UPDATE payroll_lines SET data_json='{}' WHERE id='l-1'",
                          "UPDATE payroll_lines SET employee_id='e-2' WHERE id='l-1'",
                          "DELETE FROM payroll_lines WHERE id='l-1'"}) {
    const auto done = sql_execute(db(), sql);
    ASSERT_FALSE(done) << sql;
    EXPECT_EQ(done.error().code, "RECORD_KEPT") << sql;
  }
  // Marking a line removed is still accepted on the posted run, and the data_json change refused
  // for l-1 passes for l-2 in the draft.
  EXPECT_TRUE(sql_execute(db(), "UPDATE payroll_lines SET removed_at='now' WHERE id='l-1'"));
  EXPECT_TRUE(sql_execute(db(), "UPDATE payroll_lines SET data_json='{}' WHERE id='l-2'"));
  EXPECT_FALSE(sql_execute(db(), "UPDATE payroll_runs SET status='draft' WHERE id='r-posted'"));
  EXPECT_FALSE(sql_execute(db(), "DELETE FROM payroll_runs WHERE id='r-posted'"));
}

}  // namespace
}  // namespace tavoro::db

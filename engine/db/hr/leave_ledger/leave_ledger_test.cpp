/*
 * Exercises the leave ledger mostly through its public methods, comparing stored rows, balances
 * and refusal texts with exact expected values. The fixture gives each test one employee and two
 * leave types. Within a test the calls share one book, so the cases of a table run in order and
 * later ones can depend on rows written by earlier ones. Some tests put rows in directly, where
 * the methods would not let them choose a claim, a time or a kind.
 */
#include "db/hr/leave_ledger/leave_ledger.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/stable_id.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/leave_ledger/testing/leave_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;
using test_support::person;
using test_support::TypeRow;

// The two types differ on purpose: "annual" grants its days by itself and has a pack key to be
// found by, while "sick" accrues nothing, so its balance comes from rows alone, and is
// health-class, so it is hidden from readers without the sensitive grant.
class LeaveLedgerTest : public test_support::LeaveTest {
 public:
  void SetUp() override {
    // The base set-up comes first because the calls below write into the book it prepares.
    LeaveTest::SetUp();
    EmployeeInput input = person("Wanjiru", "2023-01-01");
    input.staff_number = "S-1";
    put("e-1", input);
    add_type(TypeRow{.id = "annual", .pack_key = "ke.annual"});
    add_type(TypeRow{.id = "sick", .accrual = "none", .health_class = true});
  }

  std::string ledger() {
    return rows_text("SELECT kind,type_id,days_milli,leave_year FROM leave_ledger ORDER BY id");
  }
};

TEST_F(LeaveLedgerTest, ManualMovementsKeepTheirSignsAndLimits) {
  struct Case {
    const char* method;
    std::int64_t days;
    const char* note;
    const char* outcome;  // the stored days, or the refusal
  };
  // The order matters: the second opening is refused because the first one, for the same leave
  // year, was stored. The size limit includes its end: 366'000 is stored and 366'001 is not. At
  // -366'000 the size passes, so the refusal is for the note, where a single space counts as
  // blank. A forfeit stores -3000 whichever sign it was given.
  const Case cases[] = {
      {"setOpeningLeave", -2'500, "", "-2500"},
      {"setOpeningLeave", 1'000, "",
       "INVALID_INPUT: This employee already has an opening balance for that leave year; record "
       "an adjustment instead"},
      {"adjustLeave", 0, "Fix", "INVALID_INPUT: Enter between 0.001 and 366 days"},
      {"adjustLeave", 366'001, "Fix", "INVALID_INPUT: Enter between 0.001 and 366 days"},
      {"adjustLeave", -366'000, " ", "INVALID_INPUT: Add a note for the adjustment"},
      {"adjustLeave", 366'000, "Fix", "366000"},
      {"forfeitLeave", 3'000, "Lapsed", "-3000"},
      {"forfeitLeave", -3'000, "Lapsed", "-3000"},
      {"forfeitLeave", -3'000, "", "INVALID_INPUT: Add a note"},
  };
  for (const Case& c : cases) {
    // The blank leave year leaves the choice to the ledger, which takes the year holding
    // 2023-06-01.
    const auto reply = run(c.method, {movement("e-1", "annual", c.days, "2023-06-01", "", c.note)});
    const std::string got = reply ? std::to_string(reply->value("daysMilli", 0))
                                  : reply.error().code + ": " + reply.error().message;
    EXPECT_EQ(got, c.outcome) << c.method << " " << c.days;
  }
  // Four cases were stored: one opening, one adjustment and two forfeits. Refused calls leave no
  // audit event.
  EXPECT_EQ(rows_text("SELECT count(*) AS n FROM audit_log WHERE action LIKE 'hr.leave.%'"), "4");
  EXPECT_EQ(refusal("adjustLeave", {movement("e-9", "annual", 1, "2023-06-01")}),
            "INVALID_INPUT: Employee not found");
  Json fraction = movement("e-1", "annual", 1, "2023-06-01");
  fraction["daysMilli"] = 1.5;
  Json extra = movement("e-1", "annual", 1, "2023-06-01");
  extra["reason"] = "x";
  // Days are whole thousandths, so 1.5 is malformed and is not rounded; an unknown member and a
  // null argument are refused in the same way. Only the first 20 characters are compared, which is
  // exactly "INVALID_INPUT: Check", so the rest of the message may vary.
  for (const Json& bad : {fraction, extra, Json(nullptr)}) {
    EXPECT_EQ(refusal("adjustLeave", {bad}).substr(0, 20), "INVALID_INPUT: Check") << bad;
  }
}

TEST_F(LeaveLedgerTest, EncashmentPaysOutAtMostTheAvailableDays) {
  // Upfront 21 days for 2023, 2.5 of them forfeited: they lapsed, nobody adjusted them.
  ok("forfeitLeave", {movement("e-1", "annual", 2'500, "2023-02-01", "", "Lapsed")});
  std::string annual;
  for (const Json& each :
       ok("leaveBalances", {Json{{"employeeId", "e-1"}, {"asAt", "2023-02-01"}}})) {
    // The reply also holds the "sick" balance, so the wanted type is picked out by id and not by
    // position.
    if (each["typeId"] != "annual") continue;
    annual = "adjusted " + each["adjustedMilli"].dump() + ", lapsed " + each["lapsedMilli"].dump() +
             ", available " + each["availableMilli"].dump();
  }
  // 21000 granted less 2500 forfeited leaves 18500. The forfeit shows under lapsed, and adjusted
  // stays 0.
  EXPECT_EQ(annual, "adjusted 0, lapsed 2500, available 18500");
  // One thousandth of a day over the balance is refused; the next call pays out exactly the 18500
  // left.
  EXPECT_EQ(refusal("encashLeave", {movement("e-1", "annual", 18'501, "2023-06-01")}),
            "INVALID_INPUT: Only 18.500 days are available to pay out");
  const Json paid = ok("encashLeave", {movement("e-1", "annual", 18'500, "2023-06-01")});
  EXPECT_EQ(paid["kind"], "encashment");
  // A pay-out is given as a positive figure and stored as a negative one, since positive days add
  // to the balance.
  EXPECT_EQ(paid["daysMilli"], -18'500);
  EXPECT_EQ(paid["leaveYear"], "2023");
  EXPECT_EQ(paid["sourceId"], nullptr);
}

// Days of 2023 expired on 31 January 2024 (a month after their year); today,
// 1 March 2024, HR gives them until 30 September. The row moves no days: the
// balance keeps its figures and the days follow their new date, the oldest
// still used first.
TEST_F(LeaveLedgerTest, AnExtensionGivesTheDaysOfALeaveYearANewExpiryDate) {
  // With one month of expiry, the days of 2023 last until 2024-01-31 and those of 2024 until
  // 2025-01-31.
  add_type(TypeRow{.id = "short", .expiry_months = 1});
  const auto extension = [](std::string_view expired, std::string_view expires,
                            std::string_view note = "Kept for the audit season") {
    return Json{{"employeeId", "e-1"},
                {"typeId", "short"},
                {"expiredOn", expired},
                {"expiresOn", expires},
                {"note", note}};
  };
  const auto balance = [&](std::string_view as_at) {
    for (const Json& each : ok("leaveBalances", {Json{{"employeeId", "e-1"}, {"asAt", as_at}}})) {
      if (each["typeId"] == "short") {
        return each["expiring"].dump() + " available " + each["availableMilli"].dump() +
               " adjusted " + each["adjustedMilli"].dump();
      }
    }
    return std::string("none");
  };
  const std::string before = balance("2024-03-01");
  // Days past their expiry date stay listed and still count as available here: 21000 + 21000 =
  // 42000.
  EXPECT_EQ(before, R"([["2024-01-31",21000],["2025-01-31",21000]] available 42000 adjusted 0)");

  // Each call breaks one rule and meets the others: a blank note, a new date equal to today, an
  // old date on which nothing expires, and a new date that is after today but before the
  // 2025-01-31 the days already have.
  const struct {
    Json call;
    const char* refusal;
  } refused[] = {
      {extension("2024-01-31", "2024-09-30", " "), "INVALID_INPUT: Add a note for the extension"},
      {extension("2024-01-31", "2024-03-01"),
       "INVALID_INPUT: Choose a new expiry date after today"},
      {extension("2024-02-29", "2024-09-30"),
       "INVALID_INPUT: No days of this leave expire on that date"},
      {extension("2025-01-31", "2024-12-31"),
       "INVALID_INPUT: Choose a new expiry date after the one the days have"},
  };
  for (const auto& each : refused) {
    EXPECT_EQ(refusal("extendLeave", {each.call}), each.refusal) << each.call;
  }
  EXPECT_EQ(balance("2024-03-01"), before) << "a refusal writes nothing";

  const Json row = ok("extendLeave", {extension("2024-01-31", "2024-09-30")});
  EXPECT_EQ(row["kind"], "extension");
  // The figure records how many days were extended. It must not be added to a balance, which is
  // why available stays 42000 and adjusted stays 0 below.
  EXPECT_EQ(row["daysMilli"], 21'000);
  EXPECT_EQ(row["leaveYear"], "2023");
  EXPECT_EQ(row["effectiveDate"], "2024-03-01");
  EXPECT_EQ(row["expiresOn"], "2024-09-30");
  EXPECT_EQ(balance("2024-03-01"),
            R"([["2024-09-30",21000],["2025-01-31",21000]] available 42000 adjusted 0)");
  // The row takes effect on 2024-03-01, so a balance as at an earlier day still shows the old
  // expiry date.
  EXPECT_EQ(balance("2024-02-15"), R"([["2024-01-31",21000],["2025-01-31",21000]] available )"
                                   R"(42000 adjusted 0)")
      << "before its day the extension is not in force";
  EXPECT_EQ(refusal("extendLeave", {extension("2024-01-31", "2024-09-30")}),
            "INVALID_INPUT: No days of this leave expire on that date")
      << "extended once, the days no longer expire then";
  EXPECT_EQ(rows_text("SELECT count(*) FROM audit_log WHERE action='hr.leave.extension'"), "1");

  // Forfeited, the days lapse: nobody adjusted them.
  ok("forfeitLeave", {movement("e-1", "short", 5'000, "2024-03-01", "", "Lapsed")});
  // The forfeit's blank leave year resolves to 2024, yet its 5000 come off the days that expire
  // first, those of 2023: 21000 - 5000 = 16000.
  EXPECT_EQ(balance("2024-03-01"),
            R"([["2024-09-30",16000],["2025-01-31",21000]] available 37000 adjusted 0)");
  // The second call must name the date the days have now, 2024-09-30, and not their first one. It
  // covers the 16000 still held, not the 21000 extended before.
  EXPECT_EQ(ok("extendLeave", {extension("2024-09-30", "2024-12-31")})["daysMilli"], 16'000)
      << "extended again, the latest date stands";
  EXPECT_EQ(balance("2024-03-01"),
            R"([["2024-12-31",16000],["2025-01-31",21000]] available 37000 adjusted 0)");
}

TEST_F(LeaveLedgerTest, AGivenLeaveYearMustNameTheStartOfOne) {
  struct Case {
    const char* settings;
    const char* year;
    const char* outcome;
  };
  // The form of a leave year follows the settings: a plain year when it starts on 1 January, its
  // first day when it starts on another date. A given year need not hold the effective date, so
  // 2025 is accepted for a movement in June 2023. A blank year is worked out: with a 1 July start,
  // 2023-06-01 falls in the year that began on 2022-07-01.
  const Case cases[] = {
      {"{}", "2025", "2025"},
      {"{}", "2025-01-01", "INVALID_INPUT: Enter the leave year as YYYY"},
      {"{}", "1899", "INVALID_INPUT: Enter the leave year as YYYY"},
      {"{}", "", "2023"},
      {R"({"leaveYear":"07-01"})", "2025-07-01", "2025-07-01"},
      {R"({"leaveYear":"07-01"})", "2025-07-02",
       "INVALID_INPUT: That is not the start of a leave year"},
      {R"({"leaveYear":"07-01"})", "2025",
       "INVALID_INPUT: Enter the leave year as its first day (YYYY-MM-DD)"},
      {R"({"leaveYear":"07-01"})", " ", "2022-07-01"},
  };
  for (const Case& c : cases) {
    // The settings must be in place before the movement runs, as they decide how its leave year is
    // read.
    settings(c.settings);
    const auto reply = run("adjustLeave", {movement("e-1", "annual", 1'000, "2023-06-01", c.year)});
    const std::string got =
        reply ? reply->value("leaveYear", "") : reply.error().code + ": " + reply.error().message;
    EXPECT_EQ(got, c.outcome) << c.settings << " " << c.year;
  }
}

TEST_F(LeaveLedgerTest, RowsAreNeverChanged) {
  row("e-1", "annual", LeaveLedgerKind::Opening, 1'000, "2023-01-01", "2023");
  // The statements go straight to the database, past the leave methods, so it is the store itself
  // that must refuse them.
  for (const char* sql : {"UPDATE leave_ledger SET note='x'", "DELETE FROM leave_ledger"}) {
    EXPECT_FALSE(sql_execute(db(), sql)) << sql;
  }
  // The note is still empty, which leaves the trailing space after the kind.
  EXPECT_EQ(rows_text("SELECT kind,note FROM leave_ledger"), "opening ");
}

TEST_F(LeaveLedgerTest, DaysReadAsDecimalsWithUpToThreePlaces) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> milli;
  };
  // Short fractions are padded to thousandths, so ".5" gives 500, while a fourth decimal is
  // refused and not rounded. Spaces around the number are ignored. The last text has twenty digits
  // and does not fit 64 bits, so it gives nothing instead of a wrapped value.
  const Case cases[] = {
      {"12.5", 12'500},
      {".5", 500},
      {"12.", 12'000},
      {" -1.25 ", -1'250},
      {"0", 0},
      {"1.2345", std::nullopt},
      {"1,5", std::nullopt},
      {"+1", std::nullopt},
      {"1e3", std::nullopt},
      {"1.2.3", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_days_milli(c.text), c.milli) << c.text;
}

TEST_F(LeaveLedgerTest, OpeningImportRefusesRowByRowAndAgainOnASecondRun) {
  put("e-2", person("Otieno", "2023-01-01"));
  // Employees are found by staff number or by id, and types by name or pack key. The "e-2" row has
  // no date of its own and takes the file's asAt. The row of blanks is skipped, being neither
  // imported nor an error.
  const Json input = {{"text",
                       "Staff No,Leave-Type,Balance,As at\r\n"
                       "S-1,Annual,12.5,2023-03-01\r\n"
                       "e-2,ke.annual,3,\r\n"
                       ", , ,\r\n"
                       "S-9,annual,1,\r\n"
                       "S-1,nothing,1,\r\n"
                       "S-1,sick,1.2345,\r\n"
                       "S-1,sick,1,01/03/2023\r\n"},
                      {"asAt", "2023-02-01"}};
  const Json first = ok("importOpeningLeaveCsv", {input});
  // Row numbers count the header as row 1, so the first data line is row 2 and the unknown "S-9",
  // after the blank row, is row 5.
  EXPECT_EQ(first, Json::parse(R"({"imported":2,"errors":[
    {"row":5,"code":"unknown_employee","text":"No employee has this staff number"},
    {"row":6,"code":"unknown_type","text":"No leave type has this name"},
    {"row":7,"code":"bad_days","text":"Enter days as a number, such as 12.5"},
    {"row":8,"code":"bad_date","text":"Enter the as-at date as YYYY-MM-DD"}]})"));
  // rows_text prints the columns in order of their names, not in the order selected, so the days
  // come first.
  EXPECT_EQ(rows_text("SELECT employee_id,days_milli,effective_date,note FROM leave_ledger "
                      "ORDER BY employee_id"),
            "12500 2023-03-01 e-1 Opening balance (import); "
            "3000 2023-02-01 e-2 Opening balance (import)");

  const Json second = ok("importOpeningLeaveCsv", {input});
  EXPECT_EQ(second["imported"], 0);
  // The two rows imported before are now refused, as their openings exist, and the four bad rows
  // fail again: six errors, and still two ledger rows.
  ASSERT_EQ(second["errors"].size(), 6U);
  EXPECT_EQ(second["errors"][0]["code"], "refused");
  EXPECT_EQ(second["errors"][1]["code"], "refused");
  EXPECT_EQ(count("SELECT count(*) FROM leave_ledger"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='hr.leave.opening_imported'"), 2);

  // A header without the needed columns, or an empty text, refuses the whole file and gives no
  // list of row errors.
  EXPECT_EQ(refusal("importOpeningLeaveCsv", {Json{{"text", "staff number,type\r\nS-1,x\r\n"}}}),
            "INVALID_INPUT: Use the columns: staff number, type, days, as at");
  EXPECT_EQ(refusal("importOpeningLeaveCsv", {Json{{"text", ""}}}),
            "INVALID_INPUT: The file is empty");
}

TEST_F(LeaveLedgerTest, WithoutTheSensitiveGrantNotesAndHealthTypesAreHidden) {
  row("e-1", "annual", LeaveLedgerKind::Opening, 5'000, "2023-01-01", "2023", "Carried");
  row("e-1", "sick", LeaveLedgerKind::Opening, 7'000, "2023-01-01", "2023", "Surgery");
  const Json query = {{"employeeId", "e-1"}, {"asAt", "2023-06-01"}};
  const auto shown = [&](std::string_view method) {
    std::string out;
    for (const Json& item : ok(method, {query})) {
      // The "-" stands for a reply with no note member, as in balances, and so tells it apart from
      // a note that is present but emptied.
      out += item.value("typeId", "") + "/" + item.value("note", "-") + " ";
    }
    return out;
  };
  EXPECT_EQ(shown("leaveLedger"), "annual/Carried sick/Surgery ");
  EXPECT_EQ(shown("leaveBalances"), "annual/- sick/- ");
  // From here the caller holds hr.view alone; the calls above ran as the fixture's own actor, who
  // sees everything.
  ctx->session_actor = member_actor({"hr.view"});
  // The health-class row stays in the listing with its type and note emptied, and the annual row
  // loses only its note. In the balances below, the sick type is left out altogether.
  EXPECT_EQ(shown("leaveLedger"), "annual/ / ");
  EXPECT_EQ(shown("leaveBalances"), "annual/- ");
  EXPECT_EQ(refusal("leaveBalances", {Json::object()}), "INVALID_INPUT: Choose an employee");
}

TEST_F(LeaveLedgerTest, TheRowsOfALostClaimAreUndoneAlikeOnEveryDevice) {
  const auto write_under = [&](std::string_view claim, std::string_view note) {
    // Written as plain SQL because the ordinary insert takes the claim, actor and time from the
    // host, and this test has to choose them. The id ends in the first letter of the note, so two
    // rows under one claim stay distinct: r-c-lostA and r-c-lostS.
    exec(
        "INSERT INTO leave_ledger(id,employee_id,type_id,kind,days_milli,effective_date,"
        "leave_year,source_id,note,actor_id,created_at,claim_id) VALUES('r-" +
        std::string(claim) + std::string(note.substr(0, 1)) +
        "','e-1','annual','taken',-2000,'2023-05-02','2023','lr-1','" + std::string(note) +
        "','m-1','2023-05-01T08:00:00Z','" + std::string(claim) + "')");
  };
  write_under("c-lost", "Approved leave");
  write_under("c-lost", "Sync conflict: undone");
  write_under("c-kept", "Approved leave");
  const auto undo = [&] {
    std::uint32_t written = 0;
    // The undo has to run inside a write transaction, so the count is carried out of the callback
    // through a captured variable.
    const auto done = write_transaction(*ctx, [&](BooksContext& books) -> core::Status {
      written = TAVORO_TRY(undo_leave_claim_rows(books, "lr-1", "c-lost"));
      return {};
    });
    EXPECT_TRUE(done) << done.error().message;
    return written;
  };
  // Of the three rows only r-c-lostA is undone: r-c-lostS is marked by its note as already undoing
  // a conflict, and r-c-keptA belongs to another claim.
  EXPECT_EQ(undo(), 1U);
  EXPECT_EQ(undo(), 0U) << "a second ruling writes nothing more";
  // The id is derived from the undone row's id, which is what makes a repeat find its row already
  // present. Actor, claim and time are copied from that row, so the result does not depend on who
  // runs the undo or when.
  EXPECT_EQ(rows_text("SELECT actor_id,claim_id,created_at,days_milli,kind,note,reverses_id "
                      "FROM leave_ledger WHERE id='" +
                      core::stable_id("undo|r-c-lostA") + "'"),
            "m-1 c-lost 2023-05-01T08:00:00Z 2000 reversal Sync conflict: undone r-c-lostA");
  const auto days = request_days_by_leave_year(books(), "lr-1");
  ASSERT_TRUE(days);
  // Three rows of -2000 and the reversal of 2000 add up to -4000; with the sign turned, the
  // request still takes 4000.
  EXPECT_EQ(*days, (std::map<std::string, std::int64_t>{{"2023", 4'000}}));
}

}  // namespace
}  // namespace tavoro::db

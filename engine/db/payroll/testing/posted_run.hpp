// Pay runs created through the engine and posted by a stand-in for recording,
// for the tests of what follows a posted run (its files, its payslips, its
// payments and reversal). Over any payroll fixture, so the tests of the people
// records above payroll post runs the same way.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/books/journal/entry_writer.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db::test_support {

template <class Base>
class PostedRunsOver : public Base {
 public:
  // A monthly run, March 2026 unless named otherwise.
  std::string create(std::string_view period = "2026-03", std::string_view pay_date = "2026-03-27",
                     std::string_view kind = "regular") {
    return this
        ->ok("createPayrollRun", {core::Json{{"period", period},
                                             {"frequency", "monthly"},
                                             {"payDate", pay_date},
                                             {"kind", kind}}})
        .value("id", "");
  }

  // Recording is built elsewhere: this stands in for it with a payroll entry of
  // the run and the columns a recorded run has. The id of the entry.
  std::string post(std::string_view run) {
    core::JournalDraft draft;
    draft.date = "2026-03-31";
    draft.memo = "Payroll";
    draft.source = core::EntrySource::Payroll;
    draft.source_ref = std::string(run);
    draft.lines = {core::JournalLine{this->account("6100"), 1000, std::nullopt, std::nullopt, {}},
                   core::JournalLine{this->account("1020"), -1000, std::nullopt, std::nullopt, {}}};
    const auto posted = post_entry(this->books(), draft);
    EXPECT_TRUE(posted) << posted.error().message;
    const std::string entry_id = this->rows_text(
        "SELECT id FROM entries WHERE source='payroll' AND source_ref=?", {std::string(run)});
    this->exec("UPDATE payroll_runs SET entry_id='" + entry_id +
               "',status='approved',approved_at='" + std::string(kFixedNow) + "' WHERE id='" +
               std::string(run) + "'");
    return entry_id;
  }
};

class PostedRunTest : public PostedRunsOver<PayrollTest> {};

}  // namespace tavoro::db::test_support

// HR's records as a test writes them: leave days, attendance rows, holidays,
// overtime claims with the runs that pay them, pay events, arrears and
// encashments, installed as the HR side for the length of one test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "db/payroll/hr_feed/hr_sources.hpp"

namespace tavoro::db::test_support {

// A side installed for the length of a scope; the one before it comes back
// after, so a test leaves the program's own side (HR's) to the tests after it.
class ScopedHrPaySources {
 public:
  explicit ScopedHrPaySources(const HrPaySources* sources) : previous_(&hr_pay_sources()) {
    install_hr_pay_sources(sources);
  }
  ScopedHrPaySources(const ScopedHrPaySources&) = delete;
  ScopedHrPaySources& operator=(const ScopedHrPaySources&) = delete;
  ~ScopedHrPaySources() { install_hr_pay_sources(previous_); }

 private:
  const HrPaySources* previous_;
};

class FakeHrSources : public HrPaySources {
 public:
  HrLeaveSettings settings{};
  std::vector<HrLeaveDay> leave{};
  std::vector<HrAttendanceDay> attendance{};
  std::vector<std::string> holidays{};
  std::vector<HrOvertimeClaim> claims{};  // every employee's
  std::map<std::string, std::vector<HrOvertimeClaim>, std::less<>> claims_of{};
  std::map<std::string, HrClaimRun> claim_runs{};
  std::vector<HrPayEvent> events{};
  std::vector<ArrearsFeed> arrears{};
  std::vector<HrLeaveEncashment> encashments{};
  core::Amount leave_day_pay = 0;  // the pay of one day of leave
  const ScopedHrPaySources installed{this};

  FakeHrSources() = default;
  FakeHrSources(const FakeHrSources&) = delete;
  FakeHrSources& operator=(const FakeHrSources&) = delete;

  core::Result<HrLeaveSettings> load_leave_settings(BooksContext&) const override {
    return settings;
  }
  core::Result<std::vector<HrLeaveDay>> approved_leave_between(BooksContext&, std::string_view,
                                                               std::string_view from,
                                                               std::string_view to) const override {
    std::vector<HrLeaveDay> days;
    for (const HrLeaveDay& day : leave) {
      if (day.date >= from && day.date <= to) days.push_back(day);
    }
    return days;
  }
  core::Result<std::vector<HrAttendanceDay>> attendance_days_between(
      BooksContext&, std::string_view, std::string_view from, std::string_view to) const override {
    std::vector<HrAttendanceDay> days;
    for (const HrAttendanceDay& day : attendance) {
      if (day.date >= from && day.date <= to) days.push_back(day);
    }
    return days;
  }
  core::Result<std::vector<std::string>> holiday_dates_between(BooksContext&, std::string_view from,
                                                               std::string_view to) const override {
    std::vector<std::string> dates;
    for (const std::string& date : holidays) {
      if (date >= from && date <= to) dates.push_back(date);
    }
    return dates;
  }
  core::Result<std::vector<HrOvertimeClaim>> approved_overtime_claims(
      BooksContext&, std::string_view employee_id, std::string_view up_to) const override {
    std::vector<HrOvertimeClaim> kept;
    for (const HrOvertimeClaim& claim : claims) {
      if (claim.date <= up_to) kept.push_back(claim);
    }
    if (const auto own = claims_of.find(employee_id); own != claims_of.end()) {
      for (const HrOvertimeClaim& claim : own->second) {
        if (claim.date <= up_to) kept.push_back(claim);
      }
    }
    return kept;
  }
  core::Result<std::optional<HrClaimRun>> overtime_claim_run(
      BooksContext&, std::string_view claim_id) const override {
    const auto found = claim_runs.find(std::string(claim_id));
    if (found == claim_runs.end()) return std::nullopt;
    return found->second;
  }
  core::Result<HrOvertimeClaim> load_overtime_claim(BooksContext& books,
                                                    std::string_view claim_id) const override {
    for (const HrOvertimeClaim& claim : claims) {
      if (claim.id == claim_id) return claim;
    }
    for (const auto& [employee, own] : claims_of) {
      for (const HrOvertimeClaim& claim : own) {
        if (claim.id == claim_id) return claim;
      }
    }
    return HrPaySources::load_overtime_claim(books, claim_id);
  }
  core::Result<std::vector<HrPayEvent>> pay_history(BooksContext&,
                                                    std::string_view) const override {
    return events;
  }
  // The whole period at the view's pay: the events here name the feed's
  // sources, while the cutting of a period by them is tested with real events.
  core::Result<std::vector<PaySegment>> pay_segments(BooksContext& books,
                                                     const HrEmployeeView& view,
                                                     const std::vector<HrPayEvent>&,
                                                     std::string_view start,
                                                     std::string_view end) const override {
    return HrPaySources::pay_segments(books, view, {}, start, end);
  }
  core::Result<std::vector<ArrearsFeed>> pay_arrears(BooksContext&, const HrEmployeeView&,
                                                     const std::vector<HrPayEvent>&,
                                                     std::string_view, std::string_view,
                                                     std::string_view) const override {
    return arrears;
  }
  core::Result<std::vector<HrLeaveEncashment>> leave_encashments(BooksContext&, std::string_view,
                                                                 std::string_view,
                                                                 std::string_view) const override {
    return encashments;
  }
  core::Result<core::Amount> leave_pay_day_rate(BooksContext&, const HrEmployeeView&,
                                                std::uint32_t days_milli) const override {
    return leave_day_pay * days_milli / 1000;
  }
};

// The records as a test writes them, but the pay events as payroll reads
// them itself from the book, cutting a period where the pay changes.
class FakeHrSourcesCutByPay : public FakeHrSources {
 public:
  core::Result<std::vector<HrPayEvent>> pay_history(BooksContext& books,
                                                    std::string_view employee_id) const override {
    return HrPaySources::pay_history(books, employee_id);
  }
  core::Result<std::vector<PaySegment>> pay_segments(BooksContext& books,
                                                     const HrEmployeeView& view,
                                                     const std::vector<HrPayEvent>& history,
                                                     std::string_view start,
                                                     std::string_view end) const override {
    return HrPaySources::pay_segments(books, view, history, start, end);
  }
};

}  // namespace tavoro::db::test_support

// Month by month headcount, joiners, leavers and staff turnover over a period,
// of everyone or of one person, optionally of one branch, department or
// project. Every employee's events are read once per report; each one's state
// is derived at most once per stretch of days between its event dates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/views/hr_query.hpp"

namespace tavoro::db {

inline constexpr std::string_view kReportStartAfterEnd = "The report start must be before its end";
inline constexpr std::string_view kReportTooLong = "Choose no more than 100 years";

struct HrReportRow {
  std::string period{};  // "YYYY-MM"
  core::Dims dims{};     // the query's filter, repeated
  std::uint32_t headcount = 0;
  std::uint32_t joiners = 0;
  std::uint32_t leavers = 0;
  std::uint32_t turnover_bps = 0;

  bool operator==(const HrReportRow&) const = default;
};

// Needs hr.view. The period ends on endDate, else asAt, else the books' today,
// and starts on startDate, else the first of the end's month; the first and
// last months count only their days inside it.
core::Result<std::vector<HrReportRow>> hr_people_report(BooksContext& books, const HrQuery& query);

// Leavers over the average of the headcounts before and after, in basis points
// rounded half up; 0 when both are 0.
core::Result<std::uint32_t> turnover_bps(std::uint32_t leavers, std::uint32_t before,
                                         std::uint32_t after);

// {period, dims, headcount, joiners, leavers, turnoverBps} each.
core::Json serialize_hr_report_rows(const std::vector<HrReportRow>& rows);

}  // namespace tavoro::db

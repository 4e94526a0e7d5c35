// The pieces of an extension report that its files share: the days and month
// columns it covers, and the texts that put a record into its group.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/ext/ext.hpp"

namespace tavoro::db {

// The days and months of a report split by month: from and to both included,
// the months as YYYY-MM, oldest first.
struct XrReportPeriod {
  std::string from;
  std::string to;
  std::vector<std::string> months;
};

// The given days, else the twelve months that end with the month of `to`
// (today when not given); at most 24 months.
core::Result<XrReportPeriod> settle_xr_report_period(
    const std::optional<std::string>& from, const std::optional<std::string>& to,
    const std::function<core::Result<std::string>()>& today);

// The texts of the groups records fall into, reading the name of each linked
// document or record once per report.
class XrReportGroups {
 public:
  XrReportGroups(BooksContext& ctx, const ext::Report& report, const ext::RecordType& type,
                 const XrReportReads& reads)
      : ctx_(ctx), report_(report), type_(type), reads_(reads) {}

  // One text per groupBy entry, in its order.
  core::Result<std::vector<std::string>> key_of(const XrRecord& record);

  // One heading per groupBy entry.
  std::vector<std::string> headings() const;

 private:
  core::Result<std::string> link_label(std::string_view kind, const std::string& id);
  core::Result<std::optional<std::string>> readable_name(std::string_view kind,
                                                         const std::string& id);
  core::Result<bool> may_call(std::string_view method) const;

  BooksContext& ctx_;
  const ext::Report& report_;
  const ext::RecordType& type_;
  const XrReportReads& reads_;
  std::map<std::pair<std::string, std::string>, std::string> labels_;
};

// "in_review" as "In review".
std::string sentence_case_key(std::string_view key);

}  // namespace tavoro::db

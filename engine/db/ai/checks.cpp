// The runner every check goes through: its catalogue row, grant and module, the
// period, the business checks first and the query checks after, and the scope
// of the findings.
#include "db/ai/checks.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/read_scope.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {
namespace {

// Stands in for a missing start, so a check always has a lower bound to compare with; as ISO text
// it sorts before any later date.
constexpr std::string_view kNoStart = "0001-01-01";
constexpr std::string_view kCheckVisibility = "Permitted check; current record state";

// Scans the catalogue in order and returns the first match, or null when no row has the value. The
// column is a member pointer, so one lookup serves both the method name and the check key. The
// result points into the rows that ai_checks() yields, so those must outlive its use.
const AiReadRow* check_row_by(std::string_view AiReadRow::*column, std::string_view value) {
  for (const AiCheckRow& row : ai_checks()) {
    if (row.read.*column == value) return &row.read;
  }
  return nullptr;
}

}  // namespace

core::Json write_check_finding(const CheckFinding& finding) {
  core::Json out = core::Json::object();
  out["id"] = finding.id;
  out["summary"] = finding.summary;
  out["evidence_ids"] = finding.evidence_ids;
  // An absent impact or suggested_op is written as null, not left out, so a finding has the same
  // keys either way.
  out["impact"] = finding.impact ? *finding.impact : core::Json(nullptr);
  out["suggested_op"] =
      finding.suggested_op ? core::Json(*finding.suggested_op) : core::Json(nullptr);
  return out;
}

core::Json write_check_result(const CheckResult& result) {
  core::Json out = core::Json::object();
  out["check"] = result.check;
  put_read_scope_entry(out, result.scope);
  // Made an array up front, so a check with no findings writes [] and not null.
  core::Json findings = core::Json::array();
  for (const CheckFinding& finding : result.findings) {
    findings.push_back(write_check_finding(finding));
  }
  out["findings"] = std::move(findings);
  return out;
}

// The id depends on the order of the evidence: check "c" with ids "a" and "b" gives "c:a:b", and
// with no ids it gives "c:".
core::Result<CheckFinding> build_check_finding(const core::CurrencyStyle& style,
                                               std::string_view check,
                                               std::vector<std::string> evidence_ids,
                                               std::optional<core::Amount> impact,
                                               std::optional<std::string_view> suggested_op) {
  CheckFinding finding;
  finding.id = std::string(check) + ":";
  for (std::size_t i = 0; i < evidence_ids.size(); ++i) {
    if (i > 0) finding.id += ":";
    finding.id += evidence_ids[i];
  }
  finding.summary = std::string(check_summary(check));
  // Moved only after the loop above has read the ids for the finding's own id.
  finding.evidence_ids = std::move(evidence_ids);
  // Tests presence, not value, so an impact of zero is still written as money. A failure here
  // fails the whole finding.
  if (impact) finding.impact = TAVORO_TRY(write_read_money(style, *impact));
  if (suggested_op) finding.suggested_op = std::string(*suggested_op);
  return finding;
}

// The grant and module are tested before the period is resolved or a check runs, so a refused
// caller gets the refusal and no findings.
core::Result<CheckResult> run_ai_check(BooksContext& books, const AiCheckServices& services,
                                       std::string_view method,
                                       const std::optional<ReadPeriod>& period) {
  const AiReadRow* row = check_row_by(&AiReadRow::method, method);
  if (row == nullptr) return std::unexpected(core::out_of_coverage(kChooseRegisteredCheck));
  TAVORO_TRY(ai_require_permission(books, row->permission));
  // An empty block means the check belongs to no module and needs only the grant.
  if (!row->block.empty()) TAVORO_TRY(services.feature_enabled(books, row->block));
  const ResolvedReadPeriod resolved = TAVORO_TRY(services.resolve_period(books, period));
  // has_start keeps a missing start apart from a real one, which the filled-in date alone could
  // not do.
  const CheckPeriod bounds{resolved.from.value_or(std::string(kNoStart)), resolved.to,
                           resolved.from.has_value()};
  const core::CurrencyStyle style = TAVORO_TRY(services.money_style(books));

  CheckResult result;
  result.check = std::string(row->key);
  // An empty optional means this is not a business check. A present but empty list is a business
  // check that found nothing, and must not fall through to the book query.
  auto business = TAVORO_TRY(run_business_check(books, services, style, *row, bounds));
  std::uint64_t count = 0;
  if (business) {
    result.findings = std::move(*business);
    // Counted before the cut below, so the scope can report the findings that are dropped.
    count = result.findings.size();
  } else {
    BookCheckFindings found = TAVORO_TRY(run_book_check(books, style, row->key, bounds));
    result.findings = std::move(found.findings);
    // The total may exceed the findings returned, because rows past the limit are counted but not
    // built.
    count = found.total;
  }
  // Every finding goes to the remote assistant: two checks answered 18.6 MB
  // and 9.4 MB on a book of a million lines. The first ones are shown; the
  // scope counts them all, and says what narrows the rest.
  if (result.findings.size() > kCheckFindingsShown) result.findings.resize(kCheckFindingsShown);
  // Read after the cut: 450 business findings give a count of 450 and 200 shown.
  const std::uint64_t shown = result.findings.size();
  // Takes the resolved period, not the bounds, so the filled-in start date is not passed off as
  // one the period had.
  result.scope = TAVORO_TRY(describe_read_filters(books, resolved, ListQuery{}, shown, count,
                                                  kCheckVisibility, check_summary(row->key)));
  return result;
}

core::Result<core::Json> run_check_method(BooksContext& books, const AiCheckServices& services,
                                          std::string_view method,
                                          std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  std::optional<ReadPeriod> period;
  // A null argument leaves the period unset, and resolve_period then decides what range that
  // means.
  if (!argument.is_null()) period = TAVORO_TRY(read_read_period(argument));
  const CheckResult result = TAVORO_TRY(run_ai_check(books, services, method, period));
  return write_check_result(result);
}

// The query names a check by its key, which is turned into the row's method so that run_ai_check
// applies the same grant, module and period steps as a direct method call.
core::Result<core::Json> run_check_query(BooksContext& books, const AiCheckServices& services,
                                         std::span<const core::Json> args) {
  const CheckQuery query = TAVORO_TRY(parse_read_query<CheckQuery>(argument_at(args, 0)));
  const AiReadRow* row = check_row_by(&AiReadRow::key, query.check);
  // Tested before row->method is read below; an unknown key gets the same refusal as an unknown
  // method.
  if (row == nullptr) return std::unexpected(core::out_of_coverage(kChooseRegisteredCheck));
  const CheckResult result = TAVORO_TRY(run_ai_check(books, services, row->method, query.period));
  return write_check_result(result);
}

}  // namespace tavoro::db

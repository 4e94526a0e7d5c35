// recordExport: the table of export kinds, the checks of a request in their
// order and the daily count. The count is of the person's export events whose
// stored instant falls within the books' own day, so the allowance turns at the
// book's midnight and not at UTC's.
#include "db/sales/exports/record_export.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/book_today.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

using enum ExportClass;

// Each row gives the name a request uses, the grant it needs and the class that decides its
// further checks. The size must follow the rows: one row too many does not compile, and one too
// few leaves a blank row at the end. The grants on the last two rows are not what decides, because
// check_export_grant lets their classes through to checks of their own.
constexpr std::array<ExportKind, 65> kExportKinds{{
    {"report.profitAndLoss", "reports.view", Report},
    {"report.balanceSheet", "reports.view", Report},
    {"report.trialBalance", "reports.view", Report},
    {"report.monthByMonth", "reports.view", Report},
    {"report.moneyHistory", "reports.view", Report},
    {"report.dimension", "reports.view", Report},
    {"report.group", "reports.view", Report},
    {"report.switchReconciliation", "reports.view", Report},
    {"list.dimensions", "reports.view", List},
    {"report.accountActivity", "reports.view", Dated},
    {"report.generalLedger", "reports.view", Dated},
    {"pack.accountant", "reports.view", AccountantPack},
    {"report.agedReceivables", "sales.view", Report},
    {"report.customerStatement", "sales.view", Report},
    {"report.salesByCustomer", "sales.view", Report},
    {"report.salesByItem", "sales.view", Report},
    {"list.invoices", "sales.view", Dated},
    {"list.quotes", "sales.view", Dated},
    {"list.creditNotes", "sales.view", Dated},
    {"report.agedPayables", "purchases.view", Report},
    {"report.supplierStatement", "purchases.view", Report},
    {"report.purchasesBySupplier", "purchases.view", Report},
    {"report.purchasesByItem", "purchases.view", Report},
    {"list.bills", "purchases.view", Dated},
    {"list.purchaseOrders", "purchases.view", Dated},
    {"report.tax", "tax.view", Report},
    {"report.withholding", "tax.view", Report},
    {"report.stockValuation", "stock.view", Report},
    {"list.items", "stock.view", List},
    {"list.stockByLocation", "stock.view", List},
    {"report.stockMovements", "stock.view", Dated},
    {"report.payrollRegister", "payroll.view", Report},
    {"report.payrollStatutory", "payroll.view", Report},
    {"report.leaveLiability", "payroll.view", Report},
    {"report.staffCost", "payroll.view", Report},
    {"report.payrollChanges", "payroll.view", Report},
    {"list.employees", "payroll.view", List},
    {"list.payrollRuns", "payroll.view", Dated},
    {"report.headcount", "hr.view", Report},
    {"report.employeeRegister", "hr.view", Report},
    {"report.attendance", "hr.view", Report},
    {"list.people", "hr.view", List},
    {"list.leaveBalances", "hr.view", List},
    {"list.holidays", "hr.view", List},
    {"list.leaveRequests", "hr.view", Dated},
    {"list.overtime", "hr.view", Dated},
    {"list.exits", "hr.view", Dated},
    {"list.accidents", "hr.view", Dated},
    {"list.casuals", "attendance.record", List},
    {"list.attendance", "attendance.record", Dated},
    {"report.assetRegister", "assets.view", Report},
    {"report.depreciationSchedule", "assets.view", Report},
    {"report.assetMovements", "assets.view", Report},
    {"list.assets", "assets.view", List},
    {"report.budgetVsActual", "budgets.view", Report},
    {"report.budget", "budgets.view", Report},
    {"report.reconciliation", "money.view", Report},
    {"list.supplierPaymentDetails", "money.view", List},
    {"list.paymentRuns", "money.view", Dated},
    {"list.transactions", "money.view", Dated},
    {"list.contacts", "people.view", List},
    {"list.requests", "requests.create", List},
    {"list.audit", "settings.edit", Dated},
    {"ext_records", "ext.use", ExtensionRecords},
    {"subject_records", "ext.use", SubjectRecords},
}};

constexpr std::array<std::string_view, 4> kExportFormats{"pdf", "xlsx", "csv", "zip"};
constexpr std::size_t kMaxExportFilterBytes = 500;
constexpr std::size_t kMaxExportSubjectIdBytes = 256;
constexpr std::int64_t kMaxExportDailyCap = 1'000;
// The query in exports_today spells this action out as text, so the two must change together;
// otherwise new events would not be counted and the daily limit would never be reached.
constexpr std::string_view kExportAction = "export.file";
const AuditAction kAuditExportFile{kExportAction, kAuditOpen};

core::EngineError export_refusal(std::string_view message) {
  return core::invalid_input(message);
}

// The grant must match exactly; holding one grant implies no other here.
bool actor_holds(const core::Actor& actor, std::string_view grant) {
  return std::ranges::find(actor.permissions, grant) != actor.permissions.end();
}

// The grant of the kind itself, for the classes that name one; the device owner
// holds every grant.
core::Status check_export_grant(const BooksContext& books, const ExportKind& kind) {
  if (!books.session_actor) return {};
  const core::Actor& actor = *books.session_actor;
  // The two record classes pass here because their grant depends on the request:
  // check_extension_export asks about the record type, and check_subject_export about the kind of
  // person.
  switch (kind.export_class) {
    case Report:
    case List:
    case Dated:
    case AccountantPack:
      break;
    case ExtensionRecords:
    case SubjectRecords:
      return {};
  }
  if (!actor_holds(actor, kind.grant)) return std::unexpected(core::forbidden());
  // The pack is refused to an assistant even when the actor holds the grant. The grant comes
  // first, so an actor without it is told so whatever the route.
  if (kind.export_class == AccountantPack && actor.via.kind == core::ActorViaKind::Assistant) {
    return std::unexpected(
        core::ai_ceiling("The accountant pack is made by the signed-in person."));
  }
  return {};
}

// Both ends given, and `to` before the same day a year after `from`, compared as
// text the way the dates sort.
core::Status check_export_period(const ExportRequest& request) {
  // The order of the two dates is already settled by check_export_request; a missing end is
  // refused here because that check passes over it.
  if (!request.from || !request.to) {
    return std::unexpected(export_refusal("Choose a period of up to 12 months."));
  }
  const core::CalendarDay from = TAVORO_TRY(core::date_from_text(*request.from));
  // No date lies a year beyond the last year, so a period starting in it is short.
  if (from.year >= core::kLastDateYear) return {};
  // The limit is the start with its year raised by one: from 2024-03-15 it is 2025-03-15, so
  // 2025-03-14 is the last end allowed. A start of 2024-02-29 gives 2025-02-29, which is no real
  // day but still sorts between 28 February and 1 March, so text comparison works without a
  // special case.
  std::string year_later = std::to_string(from.year + 1);
  // Years below 1000 lose their leading zeros in to_string, and the text would then sort wrongly:
  // 51 becomes 0051. The min keeps the unsigned subtraction from wrapping.
  year_later.insert(0, 4 - std::min<std::size_t>(4, year_later.size()), '0');
  year_later += request.from->substr(4);
  if (!(year_later > *request.to)) {
    return std::unexpected(export_refusal("Choose up to 12 months per file."));
  }
  return {};
}

// The type is loaded first because both the export flag and the access check need it. A type
// without an export is refused before access is looked at, and the period comes last.
core::Status check_extension_export(BooksContext& books, const ExportRequest& request) {
  if (!request.record_type) return std::unexpected(export_refusal("Choose the list to export"));
  const ExtRecordType type = TAVORO_TRY(load_ext_for_type(books, *request.record_type));
  if (!type.exported) return std::unexpected(export_refusal("This list has no export"));
  TAVORO_TRY(require_ext_access(books, type, "recordExport"));
  return check_export_period(request);
}

core::Status check_subject_export(const BooksContext& books, const ExportRequest& request) {
  if (!request.subject) {
    return std::unexpected(export_refusal("Choose the person the request is about"));
  }
  // The length is counted in bytes, so an id with characters outside ASCII reaches the limit
  // sooner.
  TAVORO_TRY(core::check_text_length(request.subject->id.size(), kMaxExportSubjectIdBytes));
  // The subject's kind picks the grant, people.view for a contact and hr.view for an employee. An
  // unknown kind is refused before the actor is looked at, so the grant is never empty when it is
  // checked.
  std::string_view grant;
  if (request.subject->kind == "contact") {
    grant = "people.view";
  } else if (request.subject->kind == "employee") {
    grant = "hr.view";
  } else {
    return std::unexpected(export_refusal("Choose a contact or an employee"));
  }
  if (books.session_actor && !actor_holds(*books.session_actor, grant)) {
    return std::unexpected(core::forbidden());
  }
  return {};
}

core::Status check_export_request(BooksContext& books, const ExportRequest& request,
                                  const ExportKind& kind) {
  if (std::ranges::find(kExportFormats, request.format) == kExportFormats.end()) {
    return std::unexpected(export_refusal("Choose PDF, Excel or CSV"));
  }
  if (request.filters) {
    TAVORO_TRY(core::check_text_length(request.filters->size(), kMaxExportFilterBytes));
  }
  // The grant is checked before the dates, so an actor without it gets that answer and not advice
  // about the period.
  TAVORO_TRY(check_export_grant(books, kind));
  // The dates compare as text. Equal dates pass as a period of one day, and a request with one end
  // or none goes on to the rules of its class: Report and List accept it, the dated classes do
  // not.
  if (request.from && request.to && *request.from > *request.to) {
    return std::unexpected(export_refusal("The start date must be on or before the end date"));
  }
  switch (kind.export_class) {
    case Report:
    case List:
      return {};
    case Dated:
    case AccountantPack:
      return check_export_period(request);
    case ExtensionRecords:
      return check_extension_export(books, request);
    case SubjectRecords:
      return check_subject_export(books, request);
  }
  // Reached only when export_class holds a value outside the enum, as each named class returns
  // above.
  return std::unexpected(core::internal_error("export class"));
}

// The meta setting when it reads as a whole number from 1 to 1,000, else 50.
core::Result<std::int64_t> export_daily_cap(BooksContext& books) {
  const std::optional<std::string> text = TAVORO_TRY(get_meta_value(books, "export.dailyCap"));
  if (!text) return kDefaultExportDailyCap;
  std::int64_t cap = 0;
  const char* end = text->data() + text->size();
  // from_chars stops at the first character it cannot use, so the whole text counts as read only
  // when stop is the end: "200" gives 200, while "20x" stops after 20 and falls back to the
  // default. Empty text and numbers too large for the type come back as a failure.
  const auto [stop, failure] = std::from_chars(text->data(), end, cap);
  if (failure != std::errc() || stop != end || cap < 1 || cap > kMaxExportDailyCap) {
    return kDefaultExportDailyCap;
  }
  return cap;
}

// The acting person's export events whose instant falls on the books' today in
// the books' zone. Stored instants are read by their own date only to narrow
// the rows to the days either side.
core::Result<std::int64_t> exports_today(BooksContext& books, const std::string& today,
                                         const std::string& zone) {
  // For 2024-02-10 this reads from the 9th up to, but not including, the 12th. No time zone is a
  // full day from UTC, so an instant on the books' day cannot be stored outside those three dates.
  const std::string from = TAVORO_TRY(core::add_days(today, -1));
  const std::string before = TAVORO_TRY(core::add_days(today, 2));
  // Without a session actor NULL is bound, and the query's IS matches rows whose actor_id is NULL,
  // where = would match none.
  const SqlValue actor =
      books.session_actor ? SqlValue(books.session_actor->id) : SqlValue(std::monostate());
  std::int64_t used = 0;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      // The action is written out so that the partial index of export events serves.
      "SELECT at FROM audit_log WHERE action='export.file' AND actor_id IS ? AND at>=? AND at<?",
      {actor, from, before}, [&used, &today, &zone](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view at = TAVORO_TRY(row.text(0));
        // An event stored at 21:30 UTC on the 9th is 00:30 on the 10th in a zone three hours
        // ahead, so it counts towards the 10th. An instant that cannot be read is passed over and
        // does not fail the export.
        const core::Result<std::string> day = core::books_today(at, zone);
        if (day && *day == today) ++used;
        return RowFlow::Continue;
      }));
  return used;
}

core::Json optional_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// Each key is written even when the request left it out, with null as its value, so the stored
// events share one shape.
core::Json export_detail(const ExportRequest& request) {
  core::Json detail = core::Json::object();
  detail["kind"] = request.kind;
  detail["format"] = request.format;
  detail["from"] = optional_json(request.from);
  detail["to"] = optional_json(request.to);
  detail["rows"] = request.rows ? core::Json(*request.rows) : core::Json(nullptr);
  detail["filters"] = optional_json(request.filters);
  detail["recordType"] = optional_json(request.record_type);
  detail["subject"] = request.subject
                          ? core::Json{{"kind", request.subject->kind}, {"id", request.subject->id}}
                          : core::Json(nullptr);
  return detail;
}

// An error from record_export goes straight back, so the used and limit figures are answered only
// for an export that was recorded.
core::Result<core::Json> record_export_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const ExportRequest request =
      TAVORO_TRY(core::read_checked_record<ExportRequest>(argument_at(args, 0)));
  const ExportAllowance allowance = TAVORO_TRY(record_export(books, request));
  return core::Json{{"used", allowance.used}, {"limit", allowance.limit}};
}

}  // namespace

// The pointer leads into the constant table, so it stays valid and the caller does not own it; an
// unknown name gives nullptr.
const ExportKind* find_export_kind(std::string_view kind) {
  const auto found = std::ranges::find(kExportKinds, kind, &ExportKind::kind);
  return found == kExportKinds.end() ? nullptr : &*found;
}

// The request is checked before the write begins, so a bad one opens no transaction. Counting and
// recording then share one write, which keeps another export from being recorded between the two
// and passing the limit.
core::Result<ExportAllowance> record_export(BooksContext& books, const ExportRequest& request) {
  const ExportKind* kind = find_export_kind(request.kind);
  if (kind == nullptr) return std::unexpected(export_refusal("This export is not available"));
  TAVORO_TRY(check_export_request(books, request, *kind));
  ExportAllowance allowance;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    allowance.limit = TAVORO_TRY(export_daily_cap(inner));
    const std::string today = TAVORO_TRY(books_today(inner));
    const std::string zone = TAVORO_TRY(book_time_zone(inner));
    const std::int64_t used = TAVORO_TRY(exports_today(inner, today, zone));
    // With a limit of 50, the export after 49 goes through and answers 50 used; the next one is
    // refused. The refusal comes before the audit event is written, so refused attempts do not add
    // to the count.
    if (used >= allowance.limit) return std::unexpected(core::export_limit(allowance.limit));
    TAVORO_TRY(write_audit_log(inner, kAuditExportFile, export_detail(request)));
    // The count was read before this export's own event was written, so one is added for it.
    allowance.used = used + 1;
    return {};
  }));
  return allowance;
}

BindingTable export_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"recordExport", record_export_command},
  };
  return kBindings;
}

}  // namespace tavoro::db

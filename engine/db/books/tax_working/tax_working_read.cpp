// taxWorking: reads each account's daily sums up to the period's end once, in
// date order, folding each day into one working entry per day with a line per
// account, so a pack sees at most one line per account and day. The sums are
// what the day's lines add up to, so the working is the lines', where reading
// the lines themselves walked the whole journal: seconds on a large book.
#include "db/books/tax_working/tax_working_read.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/tax_working.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/company.hpp"
#include "db/books/metrics/read_period.hpp"
#include "db/purchases_links/input_vat_left_out.hpp"
#include "pack-ke/tax_workings.hpp"
#include "pack-za/tax_workings.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kTaxGrant = "tax.view";
struct DayTotals {
  std::string date;
  std::map<std::string, core::Amount, std::less<>> accounts;
};

// The statement and its parameters: the period's end, then each dimension the
// filter names, in a fixed order. Filtered, a day's rows of one account are
// its tag combinations, added up as they are folded.
struct DailyQuery {
  std::string sql;
  std::vector<SqlValue> params;
};

DailyQuery daily_query(const ListQuery& filter, const std::string& to) {
  const std::pair<std::string_view, const std::optional<std::string>*> dimensions[] = {
      {"branch_id", &filter.branch_id},
      {"department_id", &filter.department_id},
      {"project_id", &filter.project_id},
  };
  const bool filtered = std::ranges::any_of(
      dimensions, [](const auto& dimension) { return dimension.second->has_value(); });
  DailyQuery query{"SELECT date,account_id,signed FROM " +
                       std::string(filtered ? "account_daily_dims" : "account_daily") +
                       " WHERE date<=?",
                   {SqlValue(to)}};
  for (const auto& [column, value] : dimensions) {
    if (!*value) continue;
    query.sql += " AND " + std::string(column) + "=?";
    query.params.emplace_back(**value);
  }
  query.sql += " ORDER BY date";
  return query;
}

core::Result<std::vector<DayTotals>> day_totals(BooksContext& books, const ListQuery& filter,
                                                const std::string& to) {
  const DailyQuery query = daily_query(filter, to);
  std::vector<DayTotals> days;
  TAVORO_TRY(query_each_column_row(
      books.connection, query.sql, query.params,
      [&days](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view date = TAVORO_TRY(row.text(0));
        const std::string_view account = TAVORO_TRY(row.text(1));
        const std::int64_t read = TAVORO_TRY(row.integer(2));
        const core::Amount amount = TAVORO_TRY(core::safe_amount(read));
        if (days.empty() || days.back().date != date) {
          if (days.size() == kMaxTaxWorkingDays) {
            return std::unexpected(core::too_large(kTaxHistoryTooLong));
          }
          days.push_back({std::string(date), {}});
        }
        auto& accounts = days.back().accounts;
        auto found = accounts.find(account);
        if (found == accounts.end()) {
          accounts.emplace(std::string(account), amount);
        } else {
          found->second = TAVORO_TRY(core::add_amounts(found->second, amount));
        }
        return RowFlow::Continue;
      }));
  return days;
}

std::vector<core::WorkingEntry> working_entries(std::vector<DayTotals> days) {
  std::vector<core::WorkingEntry> entries;
  entries.reserve(days.size());
  for (DayTotals& day : days) {
    core::WorkingEntry entry{"tax-" + day.date, std::move(day.date), std::nullopt, {}};
    entry.lines.reserve(day.accounts.size());
    for (auto& [account, total] : day.accounts) entry.lines.push_back({account, total});
    entries.push_back(std::move(entry));
  }
  return entries;
}

core::Result<std::vector<core::WorkingAccount>> working_accounts(BooksContext& books) {
  const std::vector<Account> chart = TAVORO_TRY(list_accounts(books));
  std::vector<core::WorkingAccount> accounts;
  accounts.reserve(chart.size());
  for (const Account& account : chart) {
    accounts.push_back({account.id, account.type, account.tax_tag});
  }
  return accounts;
}

constexpr std::string_view kVatObligation = "ke.vat";

bool filtered_by_dimension(const ListQuery& filter) {
  return filter.branch_id || filter.department_id || filter.project_id;
}

std::string obligation_id(const std::string& obligation, const std::string& pack_id) {
  if (obligation.find('.') != std::string::npos) return obligation;
  return pack_id + "." + obligation;
}

core::Result<core::Json> tax_working_command(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const ReportQuery query = TAVORO_TRY(parse_report_query(argument_at(args, 0)));
  return tax_working(books, query);
}

// The purchases the VAT return leaves out up to a day, for a working computed
// elsewhere (the tax screen's, the accountant pack's) to claim what the purchases
// file claims: [{name, date, vat, reason}].
core::Result<core::Json> input_vat_left_out_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::string day = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  const std::string to = TAVORO_TRY(core::parse_iso_date(day));
  const std::vector<core::VatLeftOut> purchases = TAVORO_TRY(input_vat_left_out(books, to));
  core::Json reply = core::Json::array();
  for (const core::VatLeftOut& purchase : purchases) {
    reply.push_back({{"name", purchase.name},
                     {"date", purchase.date},
                     {"vat", purchase.vat},
                     {"reason", purchase.reason}});
  }
  return reply;
}

}  // namespace

core::Result<core::Json> tax_working(BooksContext& books, const ReportQuery& query) {
  TAVORO_TRY(ai_require_permission(books, kTaxGrant));
  // An argument check, so it comes before the whole history is read.
  if (!query.obligation) return std::unexpected(core::missing_value(kChooseTaxObligation));
  const Company company = TAVORO_TRY(require_company(books));
  const ResolvedReadPeriod period = TAVORO_TRY(resolve_read_period(books, query.period));
  std::vector<DayTotals> days = TAVORO_TRY(day_totals(books, query.filter, period.to));

  core::TaxWorkingInput input;
  input.entries = working_entries(std::move(days));
  input.accounts = TAVORO_TRY(working_accounts(books));
  if (period.from) input.period.from = TAVORO_TRY(core::parse_iso_date(*period.from));
  input.period.to = TAVORO_TRY(core::parse_iso_date(period.to));
  input.books_start = company.start_date;
  input.settings = core::RawJson(serialize_company(company));

  const std::string obligation = obligation_id(*query.obligation, company.pack_id);
  // The return claims the input VAT its purchases file claims, in this month and
  // in the months whose credit it brings forward. The file is the whole
  // business's, so a working of one branch or project claims what it booked.
  if (obligation == kVatObligation && !filtered_by_dimension(query.filter)) {
    input.input_vat_left_out = TAVORO_TRY(input_vat_left_out(books, input.period.to));
  }
  core::Result<core::TaxWorkingResult> worked =
      std::unexpected(core::out_of_coverage(core::kNoPackTaxWorking));
  if (company.pack_id == "ke") {
    worked = pack_ke::ke_tax_working(obligation, input);
  } else if (company.pack_id == "za") {
    worked = pack_za::za_tax_working(obligation, input);
  }
  if (!worked) return std::unexpected(std::move(worked).error());
  core::Json reply = core::write_tax_working_result(*worked);
  reply["obligation"] = obligation;
  return reply;
}

BindingTable tax_working_bindings() {
  static constexpr MethodBinding kBindings[] = {{"taxWorking", tax_working_command},
                                                {"inputVatLeftOut", input_vat_left_out_command}};
  return kBindings;
}

}  // namespace tavoro::db

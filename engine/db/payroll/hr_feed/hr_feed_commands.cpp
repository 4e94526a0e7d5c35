// hrPayFeed: the HR pay feed of one employee for two dates, outside any run.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/payroll_commands.hpp"

namespace tavoro::db {
namespace {

core::Result<std::string> period_date(const core::Json& value) {
  if (!value.is_string()) return std::unexpected(core::invalid_input(core::kCheckFields));
  const core::Result<std::string> date = core::parse_iso_date(value.get<std::string>());
  if (!date) return std::unexpected(core::invalid_input(core::kCheckFields));
  return *date;
}

core::Result<core::Json> hr_pay_feed_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const core::Json& employee = argument_at(args, 0);
  if (!employee.is_string()) return std::unexpected(core::invalid_input("Enter a text value"));
  const std::string start = TAVORO_TRY(period_date(argument_at(args, 1)));
  const std::string end = TAVORO_TRY(period_date(argument_at(args, 2)));
  // A period ending before it starts would be answered as one of no days.
  if (!core::text_le(start, end)) {
    return std::unexpected(
        core::invalid_input("Choose a pay period that ends on or after it starts"));
  }
  TAVORO_TRY(require_hr_permission(books, "payroll.view"));
  const HrPayFeed feed =
      TAVORO_TRY(gather_hr_pay_feed(books, employee.get<std::string>(), start, end, ""));
  return hr_pay_feed_to_json(feed);
}

}  // namespace

BindingTable payroll_hr_feed_bindings() {
  static constexpr MethodBinding kBindings[] = {{"hrPayFeed", hr_pay_feed_body}};
  return kBindings;
}

}  // namespace tavoro::db

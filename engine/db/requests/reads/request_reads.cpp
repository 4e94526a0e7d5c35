// Reading requests back: one request as stored or as fulfilled, who may see or
// change it, its amount, the reply record with its derived status and stock
// warnings, and the list a caller may see.
#include <charconv>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "core/line_amount.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/requests/requests_internal.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

// Holding any one of these lets a member see requests made by others.
constexpr std::array<std::string_view, 5> kSeeAllGrants{
    "approvals.approve", "stock.edit", "purchases.edit", "money.edit", "payroll.edit"};

// The shortest text that reads back as the same number, without exponent or
// trailing zeros.
std::string quantity_text(double value) {
  // This also catches negative zero, which would otherwise be written as -0.
  if (value == 0) return "0";
  std::array<char, 64> buffer{};
  const auto written =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  std::string text(buffer.data(), written.ptr);
  // Zeros are cut only behind a decimal point, so that 10 cannot shrink to 1.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// Clears the residue of binary arithmetic before a figure is shown: 0.30000000000000004 becomes
// 0.3. Halves round away from zero.
double round_to_thousandths(double value) {
  return std::round(value * 1000.0) / 1000.0;
}

// The order of the checks is the rule: a stored cancellation comes first, then a live fulfilment,
// and only then the approval. A withdrawn submission reads as a draft again. Through request_view
// the stored word is already "fulfilled" when a fulfilment is live, so the cancelled case arises
// there without one.
std::string_view derived_status(std::string_view stored, bool fulfilled, ApprovalStatus approval) {
  if (stored == "cancelled") return "cancelled";
  if (fulfilled) return "fulfilled";
  switch (approval) {
    case ApprovalStatus::PendingApproval:
      return "pending_approval";
    case ApprovalStatus::Approved:
      return "approved";
    case ApprovalStatus::Rejected:
      return "rejected";
    case ApprovalStatus::Draft:
    case ApprovalStatus::Withdrawn:
      return "draft";
  }
  return "draft";
}

// Lines are summed per item before comparing, so 1.5 and 2.125 of one item count as 3.625 against
// 3.5 available, although each line alone would fit. The map is sorted by item id, which fixes the
// order of the warnings.
core::Result<std::vector<std::string>> stock_warnings(BooksContext& books,
                                                      const RequestInput& input, bool approved) {
  std::map<std::string, double> requested;
  for (const RequestLine& line : input.lines) {
    if (!line.item_id) return std::unexpected(core::storage_error());
    requested[*line.item_id] += line.quantity;
  }
  std::vector<std::string> warnings;
  for (const auto& [item_id, quantity] : requested) {
    const StockItem item = TAVORO_TRY(get_stock_item(books, item_id));
    double available = item.available;
    // The available figure already leaves out what this approved request holds, so its own
    // quantity is put back. With 10 in stock and 4 held, 6 + 4 = 10 is compared with 4 and nothing
    // is warned.
    if (approved) available += quantity;
    // The comparison uses the unrounded figures; rounding and the floor at zero touch only the
    // text. Stock at -1 therefore reads as 0 available.
    if (quantity > available) {
      warnings.push_back(item.name + " has " +
                         quantity_text(round_to_thousandths(std::max(available, 0.0))) +
                         " available; " + quantity_text(quantity) + " requested.");
    }
  }
  return warnings;
}

}  // namespace

// The requester comes from the row in both cases, while status and input come from the live
// fulfilment if there is one. Returning early then means later edits to the row's data_json do not
// change what a fulfilled request shows.
core::Result<LoadedRequest> load_request(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM requests WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kRequestNotFound));
  LoadedRequest out;
  const std::string_view requester = TAVORO_TRY(row_str(*row, "requester_id"));
  out.requester_id = std::string(requester);
  const std::optional<RequestFulfilment> live = TAVORO_TRY(load_request_events(books, id));
  if (live) {
    out.status = "fulfilled";
    out.input = live->request_input;
    return out;
  }
  const std::string_view text = TAVORO_TRY(row_str(*row, "data_json"));
  auto input = read_request_input(core::parse_json(text));
  // The text comes from the database, so a misread is reported as a storage error and not as the
  // caller's wrong fields.
  if (!input) return std::unexpected(core::storage_error());
  const std::string_view status = TAVORO_TRY(row_str(*row, "status"));
  out.status = std::string(status);
  out.input = std::move(*input);
  return out;
}

bool may_see_all_requests(const BooksContext& books) {
  if (!books.session_actor) return true;
  const std::vector<std::string>& held = books.session_actor->permissions;
  return std::ranges::any_of(kSeeAllGrants, [&](std::string_view grant) {
    return std::ranges::find(held, grant) != held.end();
  });
}

// With strict set only the requester passes: neither a grant nor the absence of a session actor
// helps.
core::Status check_request_access(BooksContext& books, std::string_view requester_id, bool strict) {
  if (current_actor(books).id == requester_id) return {};
  if (!strict && may_see_all_requests(books)) return {};
  return std::unexpected(core::approval_forbidden());
}

core::Status require_request_grant(BooksContext& books, std::string_view grant) {
  return require_permission(books, grant);
}

core::Result<core::Amount> request_amount(const RequestInput& input) {
  // An expense carries its own amount and its lines are not added up. For the other kinds the
  // amount member is ignored and the lines are summed, where an error in any step ends the sum.
  if (input.kind == RequestKind::Expense) return input.amount;
  core::Amount total = 0;
  for (const RequestLine& line : input.lines) {
    const core::Amount amount = TAVORO_TRY(core::line_amount(line.quantity, line.estimated_cost));
    total = TAVORO_TRY(core::add_amounts(total, amount));
  }
  return total;
}

core::Result<core::Json> request_view(BooksContext& books, std::string_view id) {
  const LoadedRequest loaded = TAVORO_TRY(load_request(books, id));
  // Access can be checked only after loading, since the requester is read from the row. An unknown
  // id is therefore answered as not found before any access question.
  TAVORO_TRY(check_request_access(books, loaded.requester_id, false));
  const ApprovalState approval = TAVORO_TRY(load_approval_state(books, kRequestDocKind, id));
  const std::optional<RequestFulfilment> live = TAVORO_TRY(load_request_events(books, id));
  std::vector<std::string> warnings;
  // Once fulfilled, the stock has been dealt with, so comparing it again would warn about nothing
  // useful.
  if (loaded.input.kind == RequestKind::Stock && !live) {
    warnings = TAVORO_TRY(
        stock_warnings(books, loaded.input, approval.status == ApprovalStatus::Approved));
  }
  const core::Amount amount = TAVORO_TRY(request_amount(loaded.input));
  core::Json out = core::Json::object();
  out["id"] = id;
  out["requesterId"] = loaded.requester_id;
  out["status"] = std::string(derived_status(loaded.status, live.has_value(), approval.status));
  out["input"] = request_input_json(loaded.input);
  out["amount"] = amount;
  out["approval"] = serialize_approval_state(approval);
  out["fulfilment"] = live ? request_fulfilment_json(*live) : core::Json(nullptr);
  out["warnings"] = warnings;
  return out;
}

core::Result<core::Json> list_requests(BooksContext& books) {
  const bool all = may_see_all_requests(books);
  const std::string actor = current_actor(books).id;
  std::vector<std::string> ids;
  // The first parameter switches the filter: 0 lets every row through, 1 leaves only the actor's
  // own. The id settles the order of requests created at the same time.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT id FROM requests WHERE (?=0 OR requester_id=?) ORDER BY "
                            "created_at DESC,id",
                            {std::int64_t{all ? 0 : 1}, actor},
                            [&](RowMap&& row) -> core::Result<RowFlow> {
                              const std::string_view id = TAVORO_TRY(row_str(row, "id"));
                              // The id is copied into a string of its own because the row does not
                              // outlive this callback.
                              ids.emplace_back(id);
                              return RowFlow::Continue;
                            }));
  core::Json out = core::Json::array();
  for (const std::string& id : ids) {
    // Views are built after the id query has finished, as each runs several queries. One request
    // that cannot be read fails the whole list.
    core::Json view = TAVORO_TRY(request_view(books, id));
    out.push_back(std::move(view));
  }
  return out;
}

// Uses the same "request-" key as the deduction run in load_request_events, so the two must change
// together.
core::Result<bool> find_request_payroll_run(BooksContext& books, std::string_view id) {
  const std::optional<std::string> run =
      TAVORO_TRY(find_live_payroll_run_for_item(books, "request-" + std::string(id)));
  return run.has_value();
}

}  // namespace tavoro::db

// Who owes the business: receivable ledger lines summed per customer as at a
// date, so that dated payments, credits and reversals all count where they
// were posted. Customers are named by the person's handle for them.
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/json_lookup.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/read_projection.hpp"
#include "db/ai/read_reports.hpp"
#include "db/ai/read_scope.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// The SQL in receivable_sums spells the same word as a literal, so the two must change together.
constexpr std::string_view kUnassignedReceivables = "Unassigned";

// Each contact's sum (the "Unassigned" group for lines without one), in byte
// order of the contact.
using ReceivableSums = std::map<std::string, core::Amount>;

// The contact as the person's assistant sees it: the read projection turns a
// contact's name into the person's alias for it unless they share names.
core::Result<std::string> receivable_handle(BooksContext& books, const AiReadCalls& calls,
                                            const std::string& contact) {
  // The group of lines without a contact arrives here with "Unassigned" as its id. When the lookup
  // gives no text, or an empty name, that word also becomes the handle.
  const SqlValue name =
      TAVORO_TRY(query_scalar(books.connection, "SELECT name FROM contacts WHERE id=?", {contact}));
  const auto* text = std::get_if<std::string>(&name);
  if (text == nullptr || text->empty()) return std::string(kUnassignedReceivables);
  // A record of just id and name is enough for the projection to treat this as a contact and
  // replace the name.
  core::Json record = core::Json::object();
  record["id"] = contact;
  record["name"] = *text;
  const core::Json projected = TAVORO_TRY(ai_project_read(
      books, calls.money_style, calls.record_members, "contact", std::move(record)));
  const core::Json* handle = core::json_member(projected, "name");
  // A projection without a usable name is an error; falling back to the stored name would show
  // what the projection is there to replace.
  if (handle == nullptr || !handle->is_string()) return std::unexpected(core::storage_error());
  return handle->get<std::string>();
}

core::Result<ReceivableSums> receivable_sums(BooksContext& books, std::string_view as_at,
                                             const ListQuery& filter) {
  // The date test is inclusive, so lines dated on as_at itself count. Conditions appended below
  // must push their values in the same order, because the placeholders are positional.
  std::string sql =
      "SELECT COALESCE(l.contact_id,'Unassigned') AS contact,l.amount FROM entry_lines l JOIN "
      "entries e ON e.id=l.entry_id JOIN accounts a ON a.id=l.account_id WHERE "
      "a.role='receivables' AND e.date<=?";
  std::vector<SqlValue> params{std::string(as_at)};
  // Only these fixed fragments are joined into the SQL text; the ids themselves are bound as
  // parameters. An unset dimension adds no condition and so covers all its values.
  const std::pair<const char*, const std::optional<std::string>*> dims[] = {
      {" AND l.branch_id=?", &filter.branch_id},
      {" AND l.department_id=?", &filter.department_id},
      {" AND l.project_id=?", &filter.project_id},
  };
  for (const auto& [condition, value] : dims) {
    if (!*value) continue;
    sql += condition;
    params.emplace_back(**value);
  }
  // An empty list means every contact. Once ids are given, lines with a null contact_id no longer
  // match, so the unassigned group drops out of the result.
  if (!filter.contact_ids.empty()) {
    sql += " AND l.contact_id IN (";
    for (std::size_t i = 0; i < filter.contact_ids.size(); ++i) {
      sql += i == 0 ? "?" : ",?";
      // One placeholder per id: two ids give "IN (?,?)".
      params.emplace_back(filter.contact_ids[i]);
    }
    sql += ")";
  }
  ReceivableSums sums;
  TAVORO_TRY(
      query_each_row(books.connection, sql, params, [&sums](RowMap&& row) -> core::Result<RowFlow> {
        std::string contact = TAVORO_TRY(row_string(row, "contact"));
        const std::int64_t stored = TAVORO_TRY(row_int(row, "amount"));
        const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
        // The map creates a contact's sum at zero on its first line, and later lines add to it:
        // 1000 followed by -400 leaves 600.
        core::Amount& sum = sums[std::move(contact)];
        sum = TAVORO_TRY(core::add_amounts(sum, amount));
        return RowFlow::Continue;
      }));
  return sums;
}

}  // namespace

// Permission, module and filter size are checked before any ledger line is read. The sums are then
// split by sign: positive ones are listed as customers, negative ones as credits. Of the filter,
// only the contacts and the three dimensions are used.
core::Result<core::Json> ai_receivables(BooksContext& books, const AiReadCalls& calls,
                                        std::string_view as_at, const ListQuery& filter) {
  TAVORO_TRY(ai_require_permission(books, "sales.view"));
  TAVORO_TRY(calls.require_module(books, "sales"));
  // The sentence states the limit in words, so it has to be changed along with the constant.
  if (filter.contact_ids.size() > kMaxReceivableContacts) {
    return std::unexpected(core::too_large("Filter by at most 50 customers."));
  }
  const ReceivableSums sums = TAVORO_TRY(receivable_sums(books, as_at, filter));
  const core::CurrencyStyle style = TAVORO_TRY(read_money_style(books, calls));

  core::Json customers = core::Json::array();
  core::Json credits = core::Json::array();
  core::Amount total = 0;
  core::Amount credit_total = 0;
  for (const auto& [contact, sum] : sums) {
    // Settled contacts appear in neither list, and skipping them here also saves their handle
    // lookup.
    if (sum == 0) continue;
    core::Json line = core::Json::object();
    line["contactId"] = contact;
    line["handle"] = TAVORO_TRY(receivable_handle(books, calls, contact));
    if (sum > 0) {
      line["outstanding"] = TAVORO_TRY(write_read_money(style, sum));
      customers.push_back(std::move(line));
      total = TAVORO_TRY(core::add_amounts(total, sum));
    } else {
      // Credits are shown and totalled as positive figures, so the sign is flipped in both places.
      line["credit"] = TAVORO_TRY(write_read_money(style, -sum));
      credits.push_back(std::move(line));
      credit_total = TAVORO_TRY(core::add_amounts(credit_total, -sum));
    }
  }
  core::Json out = core::Json::object();
  out["asAt"] = std::string(as_at);
  out["customers"] = std::move(customers);
  out["total"] = TAVORO_TRY(write_read_money(style, total));
  out["credits"] = std::move(credits);
  out["creditTotal"] = TAVORO_TRY(write_read_money(style, credit_total));
  // Sums of 500 and -120 give a total of 500, a creditTotal of 120 and a net of 380.
  const core::Amount net = TAVORO_TRY(core::add_amounts(total, -credit_total));
  out["net"] = TAVORO_TRY(write_read_money(style, net));
  return out;
}

}  // namespace tavoro::db

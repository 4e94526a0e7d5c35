// Filling and writing the read scope, and writing amounts for the assistant.
#include "db/ai/read_scope.hpp"

#include <nlohmann/json.hpp>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Matches the '0' that the query below gives for an empty clock table, so both ways of having no
// stamp read alike.
constexpr std::string_view kNoRevision = "0";

// An absent id adds no sentence; branch B1 becomes "branch: B1".
void add_labelled(std::vector<std::string>& out, std::string_view label,
                  const std::optional<std::string>& id) {
  if (id) out.push_back(std::string(label) + ": " + *id);
}

// An empty list means no filter and adds nothing. Two contacts become one sentence, "contacts: c1,
// c2".
void add_listed(std::vector<std::string>& out, std::string_view label,
                const std::vector<std::string>& values) {
  if (values.empty()) return;
  std::string sentence = std::string(label) + ": ";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) sentence += ", ";
    sentence += values[i];
  }
  out.push_back(std::move(sentence));
}

// Stamps are text and MAX compares them as text, so "0042-a" ranks above "0041-z". This relies on
// stamps whose text order is their time order.
core::Result<std::string> book_revision(BooksContext& books) {
  const SqlValue value =
      TAVORO_TRY(query_scalar(books.connection, "SELECT COALESCE(MAX(hlc),'0') FROM sync_clock"));
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::string(kNoRevision);
}

}  // namespace

std::vector<std::string> read_filter_sentences(const ListQuery& filter) {
  std::vector<std::string> out;
  add_labelled(out, "branch", filter.branch_id);
  add_labelled(out, "department", filter.department_id);
  add_labelled(out, "project", filter.project_id);
  add_labelled(out, "location", filter.location_id);
  // Tells only that a search was made; the words searched for are not repeated in the scope.
  if (filter.text) out.emplace_back("Text search");
  add_listed(out, "contacts", filter.contact_ids);
  add_listed(out, "accounts", filter.account_ids);
  add_listed(out, "items", filter.item_ids);
  add_listed(out, "status", filter.status);
  if (filter.mine) out.emplace_back("Own records");
  if (filter.include_pending) out.emplace_back("Includes suggested, unposted statement lines");
  return out;
}

// Both counts come from the caller and are not checked against the books. A failed revision or
// clock read fails the whole scope, so no reply goes out with a half-filled one.
core::Result<ReadScope> describe_read_filters(BooksContext& books, const ResolvedReadPeriod& period,
                                              const ListQuery& filter, std::uint64_t returned,
                                              std::uint64_t total, std::string_view visibility,
                                              std::string_view definition) {
  ReadScope scope;
  scope.period = period;
  scope.filters_applied = read_filter_sentences(filter);
  scope.returned = returned;
  scope.total = total;
  scope.truncated = returned < total;
  // Suggestions are given only when something was left out: 50 of 120 gets them, 7 of 7 leaves the
  // list empty.
  if (scope.truncated) scope.narrow_by = {"period", "contact", "branch"};
  scope.visibility = std::string(visibility);
  scope.book_revision = TAVORO_TRY(book_revision(books));
  scope.read_at = TAVORO_TRY(clock_now_text(books));
  scope.definition = std::string(definition);
  return scope;
}

core::Result<core::Json> write_read_money(const core::CurrencyStyle& style, core::Amount amount) {
  // Run only for its refusal, before anything is written, so an amount out of range never reaches
  // the reply.
  TAVORO_TRY(core::safe_amount(amount));
  core::Json out = core::Json::object();
  out["value_minor"] = amount;
  out["display"] = TAVORO_TRY(core::format_money(amount, style, true));
  return out;
}

}  // namespace tavoro::db

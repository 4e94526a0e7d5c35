// The book context the assistant works from, and the facts of one thread.
#include "db/ai/book_context.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "core/actor.hpp"
#include "core/registry.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/text_within.hpp"
#include "db/ai/thread_taint.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Pairs a pack id with the zone name a book of that pack falls back on. Both views point at string
// literals, so the rows stay valid for the whole program.
struct PackZone {
  std::string_view pack;
  std::string_view zone;
};
constexpr PackZone kPackZones[] = {
    {"ke", "Africa/Nairobi"}, {"za", "Africa/Johannesburg"}, {"ng", "Africa/Lagos"}};

// Ids are compared exactly. A pack with no row gives UTC rather than an error: "ug" runs through
// all three rows and ends there.
std::string zone_of_pack(std::string_view pack) {
  for (const PackZone& row : kPackZones) {
    if (row.pack == pack) return std::string(row.zone);
  }
  return "UTC";
}

// The company record as the entry answers it; the book without one is "No company".
core::Result<core::Json> company_record(BooksContext& books, const AiEngineCall& call) {
  // Null is tested before the object check because null is not an object either: in the other
  // order a book without a company would be reported as a storage error.
  core::Json company = TAVORO_TRY(call(books, "company", {}));
  if (company.is_null()) return std::unexpected(core::invalid_input("No company"));
  if (!company.is_object()) return std::unexpected(core::storage_error());
  return company;
}

// A missing key and a value that is not text end in the same storage error, so no default stands
// in for a damaged record.
core::Result<std::string> text_member(const core::Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) {
    return std::unexpected(core::storage_error());
  }
  return found->get<std::string>();
}

// A stored status object switched on and not "off"; anything unreadable is off.
core::Result<bool> etims_in_use(BooksContext& books) {
  // No stored status means eTIMS was not set up, which is an answer and not a failure; only a
  // failed read is passed on as an error.
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, "etims.status"));
  if (!stored) return false;
  const core::Json status = core::parse_json(*stored);
  if (!status.is_object()) return false;
  const auto enabled = status.find("enabled");
  // The flag has to be a JSON boolean, so the text "true" counts as off. The tests short-circuit
  // in this order, which keeps get<bool>() from running on a missing or differently typed value.
  if (enabled == status.end() || !enabled->is_boolean() || !enabled->get<bool>()) return false;
  const auto state = status.find("state");
  // Once enabled is true, only the exact text "off" turns the answer round. {"enabled":true} and
  // {"enabled":true,"state":"live"} both give true.
  return state == status.end() || !(state->is_string() && state->get<std::string>() == "off");
}

// Without a session actor the person is the device owner, who holds every name in grant_names().
// Both branches add the same four keys in the same order, which the caller copies as they come.
core::Json acting_person(const BooksContext& books) {
  core::Json person = core::Json::object();
  if (!books.session_actor) {
    person["userId"] = core::kDeviceOwnerId;
    person["name"] = "Owner";
    person["role"] = "Owner";
    core::Json grants = core::Json::array();
    for (std::string_view grant : core::grant_names()) grants.push_back(grant);
    person["perms"] = std::move(grants);
    return person;
  }
  const core::Actor& actor = *books.session_actor;
  person["userId"] = actor.id;
  person["name"] = actor.name;
  // A missing role changes the label only: perms still come from the actor's own permissions and
  // are not widened to the owner's list.
  person["role"] = actor.role.value_or("Owner");
  person["perms"] = actor.permissions;
  return person;
}

// The listModules rows' ids whose effective state (requirements included) is on.
core::Result<core::Json> modules_on(BooksContext& books, const AiEngineCall& call) {
  const core::Json rows = TAVORO_TRY(call(books, "listModules", {}));
  if (!rows.is_array()) return std::unexpected(core::storage_error());
  core::Json ids = core::Json::array();
  // One malformed row fails the whole list instead of being skipped, so a module is not silently
  // reported as off.
  for (const core::Json& row : rows) {
    if (!row.is_object()) return std::unexpected(core::storage_error());
    const auto enabled = row.find("enabled");
    if (enabled == row.end() || !enabled->is_boolean()) {
      return std::unexpected(core::storage_error());
    }
    // Rows that are off are passed over before their id is read, so an id has to be text only on a
    // row that is on.
    if (!enabled->get<bool>()) continue;
    std::string id = TAVORO_TRY(text_member(row, "id"));
    ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace

core::Result<core::Json> ai_book_context(BooksContext& books, const AiEngineCall& call) {
  // The company is read first, so a book without one is refused with "No company" before another
  // read can fail with a different error.
  const core::Json company = TAVORO_TRY(company_record(books, call));
  const core::Json profile = TAVORO_TRY(call(books, "getBusinessProfile", {}));
  const std::string pack_id = TAVORO_TRY(text_member(company, "packId"));
  const std::optional<std::string> zone = TAVORO_TRY(get_meta_value(books, "business.timezone"));
  const bool etims = TAVORO_TRY(etims_in_use(books));
  core::Json modules = TAVORO_TRY(modules_on(books, call));

  // A profile that is not an object gives end(), and the condition below refuses it before the
  // iterator is read. A missing or non-boolean registration is thus a storage error, not a quiet
  // false.
  const auto vat = profile.is_object() ? profile.find("vatRegistered") : profile.end();
  if (!profile.is_object() || vat == profile.end() || !vat->is_boolean()) {
    return std::unexpected(core::storage_error());
  }
  // Keys are answered in the order they are added here, and a test compares that order; a new key
  // moves those after it.
  core::Json context = core::Json::object();
  context["packId"] = pack_id;
  context["currency"] = TAVORO_TRY(text_member(company, "currency"));
  context["vatRegistered"] = vat->get<bool>();
  // A stored setting wins over the pack: "za" with "Europe/Berlin" stored gives Europe/Berlin, and
  // without it Africa/Johannesburg.
  context["timeZone"] = zone ? *zone : zone_of_pack(pack_id);
  context["fiscalYearStart"] = TAVORO_TRY(text_member(company, "fiscalYearStart"));
  context["etims"] = etims;
  const core::Json person = acting_person(books);
  // The person is held in a named variable because items() only refers to the object it walks; it
  // would not keep a temporary alive.
  for (const auto& [key, value] : person.items()) context[key] = value;
  context["modules"] = std::move(modules);
  // The switch is reported here, not enforced: the context is answered in full while the assistant
  // is off.
  context["aiEnabled"] = TAVORO_TRY(ai_enabled(books));
  return context;
}

core::Result<core::Json> assistant_turn_facts(BooksContext& books, std::string_view thread_id,
                                              const core::Json& lock_date) {
  // The thread id is checked before any query runs, so a blank or overlong one is refused as input
  // instead of finding nothing.
  TAVORO_TRY(require_text_within(thread_id, kAiIdLimit));
  const std::string user = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  // Filtering on user as well as thread keeps out another person's changes stored under the same
  // thread id.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT id,status FROM ai_changesets WHERE user_id=? AND thread_id=? "
                     "ORDER BY created_at DESC LIMIT 100",
                     {user, std::string(thread_id)}));
  core::Json changes = core::Json::array();
  for (const RowMap& row : rows) {
    std::string id = TAVORO_TRY(row_string(row, "id"));
    std::string status = TAVORO_TRY(row_string(row, "status"));
    changes.push_back(core::Json{{"id", std::move(id)}, {"status", std::move(status)}});
  }
  const std::vector<TaintSource> taint = TAVORO_TRY(read_thread_taint(books, thread_id));
  core::Json facts = core::Json::object();
  facts["taint"] = taint_sources_json(taint);
  // Any lock date that is not text, null included, reads as open. "2025-06-30" gives "Locked
  // through 2025-06-30".
  facts["periodStatus"] = lock_date.is_string() ? "Locked through " + lock_date.get<std::string>()
                                                : std::string("Open; no lock date");
  facts["changes"] = std::move(changes);
  return facts;
}

core::Result<core::Json> ai_book_context_method(BooksContext& books, const AiEngineCall& call,
                                                std::span<const core::Json> args) {
  const core::Json& thread = argument_at(args, 0);
  if (!thread.is_null() && !thread.is_string()) return std::unexpected(core::fields_error());
  // The context is built before the thread id's text is judged, so with no company the answer is
  // "No company" even for a blank id.
  core::Json context = TAVORO_TRY(ai_book_context(books, call));
  if (thread.is_null()) return context;
  // The context does not carry the lock date, so the company record is read again, and only when a
  // thread was named.
  const core::Json company = TAVORO_TRY(company_record(books, call));
  const auto lock = company.find("lockDate");
  // A record without lockDate passes null on, which the facts show as open. The thread text is
  // borrowed from args, which outlive the call.
  context["facts"] = TAVORO_TRY(assistant_turn_facts(books, thread.get_ref<const std::string&>(),
                                                     lock == company.end() ? nullptr : *lock));
  return context;
}

core::Result<std::string> load_explained_payslip_line_text(BooksContext& books,
                                                           std::string_view line_id) {
  // An unknown id, a removed line and a line of a discarded run all yield no row, so the caller
  // gets the same refusal for each.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT l.data_json FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id "
      "WHERE l.id=? AND l.removed_at IS NULL AND r.status<>'discarded'",
      {std::string(line_id)}));
  if (!row) return std::unexpected(core::not_found("This payslip line is unavailable."));
  return row_string(*row, "data_json");
}

}  // namespace tavoro::db

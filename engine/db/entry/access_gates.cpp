// The extension guard and the self-service gate.
#include "db/entry/access_gates.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/actor.hpp"
#include "core/dates.hpp"
#include "core/registry.hpp"
#include "core/result.hpp"
#include "db/ai/ai.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/text_util.hpp"
#include "db/books/books.hpp"
#include "db/books/company/books_today.hpp"
#include "db/entry/name_lists.hpp"
#include "db/entry/surface_op.hpp"
#include "db/ext/ext.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

using core::ActorViaKind;

// ---- extension guard --------------------------------------------------------

constexpr std::string_view kCeilingGrants[] = {"etims.sign", "team.manage", "books.close"};
// Matched against the start of the method name, whereas the grants above are matched whole against
// the entry's permission. Names such as extList or aiPlan therefore stay above the ceiling
// whatever grants the caller holds; xrList starts with none of these.
constexpr std::string_view kCeilingPrefixes[] = {"ai", "ext", "wf"};

constexpr std::string_view kExtUse = "ext.use";
constexpr std::string_view kOpenWithoutGrant = "listAccounts";

// Shared by each way a grant can be missing, so a caller reads the same words whether the method
// is unregistered, has no permission of its own or needs one the caller lacks.
core::Status principal_refusal_without_grant() {
  return std::unexpected(
      core::no_permission("This key or workflow does not hold the permission this action "
                          "needs."));
}

// The extension group's other reads are open to keys and parts as far as the
// surface goes: the grant check then answers them, as it does every key.
constexpr std::string_view kExtensionReads[] = {"xrLinked",   "xrReport", "xrRevealField",
                                                "extInspect", "extList",  "extManifest"};

// Record methods and the reads listed above count as on the surface even when no registry entry
// exists, so a null entry can still reach the caller after a true answer. For other methods a null
// entry means off the surface.
bool on_principal_surface(std::string_view method, const core::MethodEntry* entry,
                          ActorViaKind kind) {
  if (is_ext_record_method(method) || names_hold(kExtensionReads, method)) return true;
  if (entry == nullptr) return false;
  return entry->has(kind == ActorViaKind::ApiKey ? core::MethodFact::ApiSurface
                                                 : core::MethodFact::ExtensionSurface);
}

bool above_principal_ceiling(std::string_view method, const core::MethodEntry& entry) {
  return is_ai_excluded_method(method) || entry.has(core::MethodFact::PrincipalCeiling) ||
         entry.kind == core::MethodKind::Admin || entry.kind == core::MethodKind::LocalOnly ||
         names_hold(kCeilingGrants, entry.permission) ||
         std::ranges::any_of(kCeilingPrefixes, [method](std::string_view prefix) {
           return method.starts_with(prefix);
         });
}

// The order of the cases matters. Record methods under ext.use pass with no grant, while other
// methods under ext.use are refused even to a holder of that permission. A method with an empty
// permission is refused too, except listAccounts. Only then are the actor's own permissions looked
// up.
core::Status check_principal_grant(const core::Actor& actor, std::string_view method,
                                   const core::MethodEntry& entry) {
  if (is_ext_record_method(method) && entry.permission == kExtUse) return {};
  if (entry.permission == kExtUse) return principal_refusal_without_grant();
  if (entry.permission.empty()) {
    return method == kOpenWithoutGrant ? core::Status{} : principal_refusal_without_grant();
  }
  if (names_hold(actor.permissions, entry.permission)) return {};
  return principal_refusal_without_grant();
}

// Surface first, then grant, then ceiling: the first failing step picks the error code. A caller
// without the grant for a ceiling method thus gets NO_PERMISSION, and learns that a signed-in
// person is needed only when it holds the grant.
core::Status check_principal_call(const core::Actor& actor, std::string_view method) {
  const core::MethodEntry* entry = core::find_method(method);
  if (!on_principal_surface(method, entry, actor.via.kind)) {
    return std::unexpected(core::out_of_surface("This action is not part of the public surface."));
  }
  if (entry == nullptr) return principal_refusal_without_grant();
  TAVORO_TRY(check_principal_grant(actor, method, *entry));
  if (above_principal_ceiling(method, *entry)) {
    return std::unexpected(core::principal_ceiling("This action needs a signed-in person."));
  }
  return {};
}

// ---- self-service gate ----------------------------------------------------------

constexpr std::string_view kDeathReason = "death";

// A session that carries an employee claim goes straight to the claim, without the lookup by user
// id. Other sessions try the stored link first and fall back to the claim, so an existing link
// wins there.
core::Result<std::optional<EmployeeRecord>> linked_employee(BooksContext& books,
                                                            std::string_view user_id) {
  if (session_employee_claim(books)) return claim_employee_link(books, user_id);
  std::optional<EmployeeRecord> employee = TAVORO_TRY(employee_by_user_id(books, user_id));
  if (employee) return employee;
  return claim_employee_link(books, user_id);
}

// The exit date after a death; otherwise the end of February of the year after
// the exit: the day before 1 March, whatever length February has that year.
// None when that year lies beyond the calendar (reading never ends). A stored
// exit date that is not a date is the book's fault.
core::Result<std::optional<std::string>> last_reading_day(const EmployeeExit& exit) {
  if (!exit.date) return std::unexpected(core::storage_error());
  if (exit.reason == kDeathReason) return *exit.date;
  const auto exit_day = core::date_from_text(*exit.date);
  if (!exit_day) return std::unexpected(core::storage_error());
  // Only the exit's year counts: an exit on 2023-06-30 gives 1 March 2024, less one day
  // 2024-02-29. An exit in the last calendar year has no following year, so it returns none before
  // any day number is computed.
  const std::int32_t next_year = exit_day->year + 1;
  if (next_year > core::kLastDateYear) return std::nullopt;
  const core::CalendarDay march_first{.year = next_year, .month = 3, .day = 1};
  std::string last_day = TAVORO_TRY(core::date_from_days(core::days_from_civil(march_first) - 1));
  return last_day;
}

// NOT_LINKED as the gate's other refusals, but a leaver past the reading time
// is told so: asking HR to link a login would not bring the records back.
core::EngineError records_closed(std::string_view last_day) {
  core::EngineError error = core::not_linked();
  error.message = "Your employment has ended, and your records here could be read until " +
                  std::string(last_day) + ". Ask HR for copies of them.";
  return error;
}

}  // namespace

// The source reference check comes before the actor is looked at, so it binds people and sessions
// without an actor as well. The surface, grant and ceiling checks apply to api keys and extensions
// alone.
core::Status extension_guard(const BooksContext& books, std::string_view method,
                             std::span<const core::Json> args) {
  const WorkflowSession* workflows = books.find_state<WorkflowSession>();
  const bool run_active = workflows != nullptr && workflows->workflow_run_active;
  if (!run_active && carries_reserved_source_ref(args)) {
    return std::unexpected(core::source_ref_reserved(
        "Only a workflow run can mark a document as made from an extension record."));
  }
  if (!books.session_actor) return {};
  const core::Actor& actor = *books.session_actor;
  const ActorViaKind kind = actor.via.kind;
  if (kind != ActorViaKind::ApiKey && kind != ActorViaKind::Extension) return {};
  TAVORO_TRY(check_principal_call(actor, method));
  // The host's list can only narrow what a key may do, since it is read after the surface and
  // grant checks have passed. A null list means no narrowing, and extensions are not held to it.
  const std::vector<std::string>* key_methods = api_key_methods(books);
  if (kind == ActorViaKind::ApiKey && key_methods && !names_hold(*key_methods, method)) {
    return std::unexpected(core::out_of_surface("This key is not allowed to use this action."));
  }
  return {};
}

core::Status check_employment_access(const EmployeeAsOf& employee, std::string_view today,
                                     SelfServiceAccess access) {
  const std::optional<EmployeeExit>& exit = employee.exit;
  // Tested before employment_ended, so a recorded death closes access from its date even while the
  // employment still counts as running. Dates are compared as text, which follows the calendar for
  // the YYYY-MM-DD form.
  if (exit && exit->reason == kDeathReason && exit->date && *exit->date <= today) {
    return std::unexpected(core::not_linked());
  }
  if (!employee.employment_ended) return {};
  // Writes are refused before the exit is examined, so a leaver with a missing or broken exit date
  // gets LEAVER_READ_ONLY on a write and a storage error on a read.
  if (access == SelfServiceAccess::Write) {
    return std::unexpected(core::leaver_read_only());
  }
  if (!exit) return std::unexpected(core::storage_error());
  const std::optional<std::string> last_day = TAVORO_TRY(last_reading_day(*exit));
  // The last day itself still reads: with 2025-02-28 as last day, access closes on 2025-03-01. No
  // last day means no closing.
  if (last_day && today > *last_day) return std::unexpected(records_closed(*last_day));
  return {};
}

core::Result<EmployeeAsOf> check_self_service_access(BooksContext& books,
                                                     SelfServiceAccess access) {
  const core::Actor actor = current_actor(books);
  const std::optional<EmployeeRecord> employee = TAVORO_TRY(linked_employee(books, actor.id));
  if (!employee) return std::unexpected(core::not_linked());
  // The same day is used to build the employee's state and to judge it, so both steps agree on
  // whether the employment has ended.
  const std::string today = TAVORO_TRY(books_today(books));
  EmployeeAsOf as_of = TAVORO_TRY(employee_as_of(books, *employee, today));
  TAVORO_TRY(check_employment_access(as_of, today, access));
  return as_of;
}

// Success with an empty optional means no date was given, while text that does not parse is an
// error. Callers must check the result before they look at the optional.
core::Result<std::optional<std::string>> parse_optional_date(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return core::parse_iso_date(*text);
}

}  // namespace tavoro::db

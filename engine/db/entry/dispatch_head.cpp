// The dispatcher head's steps in their fixed order. The head only reads the
// book (the till, staff PINs, document branches, the station link); a refusal
// leaves the book as it was, apart from an employee link the self-service gate
// may record. A runner's call that the till judges by its stored record is
// judged inside that call's write.
#include "db/entry/dispatch_head.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/actor.hpp"
#include "core/registry.hpp"
#include "core/result.hpp"
#include "db/ai/ai.hpp"
#include "db/base/request_limits.hpp"
#include "db/base/store.hpp"
#include "db/base/write_reply.hpp"
#include "db/books/books.hpp"
#include "db/entry/access_gates.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/head_steps.hpp"
#include "db/entry/name_lists.hpp"
#include "db/ext/ext.hpp"
#include "db/hr_links/hr_links.hpp"
#include "db/payroll_links/payroll_links.hpp"
#include "db/pos/pos.hpp"
#include "db/tax_links/tax_links.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

using core::MethodEntry;
using core::MethodFact;
using core::MethodKind;

bool has_fact(const MethodEntry* entry, MethodFact fact) {
  return entry != nullptr && entry->has(fact);
}

bool via_assistant(const BooksContext& books) {
  return books.session_actor && books.session_actor->via.kind == core::ActorViaKind::Assistant;
}

// ---- step 1: till lock ------------------------------------------------------------

constexpr std::string_view kSalesRole = "Sales";

bool till_hand_is_device(const BooksContext& books) {
  return !books.session_actor ||
         (via_assistant(books) && books.session_actor->id == core::kDeviceOwnerId);
}

bool sales_role_grant(std::string_view grant) {
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    if (role.name == kSalesRole) return names_hold(role.grants, grant);
  }
  return false;
}

core::Status check_cashier_may_call(const MethodEntry* entry) {
  if (entry == nullptr || entry->kind == MethodKind::LocalOnly)
    return std::unexpected(core::manager_pin_required());
  if (entry->permission.empty() || sales_role_grant(entry->permission)) return {};
  return std::unexpected(core::manager_pin_required());
}

// The settings the background runners keep while a till may be locked: the
// eTIMS and KRA status checks and the eTIMS purchase fetch.
constexpr std::string_view kRunnerMetaKeys[] = {
    "etims.status",
    "etims.pin",
    "etims.codes",
    "etims.purchases.updated",
    "etims.purchases.fetched",
    "etims.purchases.since",
    "kra.status",
};

// The exempt list, narrowed for setMeta, which would otherwise let anyone at
// a locked till write any setting: it is held like any other device method
// unless it writes one of the runners' own keys. The whole-book export stays
// free, since the cloud copy runs while the till is locked; the export carries
// no secret in the clear.
bool free_at_locked_till(std::string_view method, const MethodEntry* entry,
                         std::span<const core::Json> args) {
  if (!has_fact(entry, MethodFact::TillFree)) return false;
  if (method != "setMeta") return true;
  const core::Json& key = argument_at(args, 0);
  return key.is_string() && names_hold(kRunnerMetaKeys, key.get_ref<const std::string&>());
}

core::Status check_till_lock(BooksContext& books, std::string_view method, const MethodEntry* entry,
                             std::span<const core::Json> args) {
  if (!till_hand_is_device(books) || free_at_locked_till(method, entry, args) ||
      runner_outbox_call(books, method, args)) {
    return {};
  }
  if (entry != nullptr && entry->kind == MethodKind::Read) return {};
  const bool pins_in_use = TAVORO_TRY(any_active_staff_pin(books));
  if (!pins_in_use) return {};
  const std::optional<TillHandCashier> cashier = TAVORO_TRY(current_till_cashier(books));
  if (!cashier) return std::unexpected(core::till_locked());
  if (cashier->role == TillRole::Manager) return {};
  return check_cashier_may_call(entry);
}

// ---- step 2: assistant ceiling -------------------------------------------------

constexpr std::string_view kAssistantModule = "ai";
constexpr std::string_view kAssistantToolCall = "aiExecute";

core::Status check_assistant_switched_on(BooksContext& books, const MethodEntry* entry) {
  if (has_fact(entry, MethodFact::AiWhileOff)) return {};
  const bool assistant_on = TAVORO_TRY(ai_enabled(books));
  if (!assistant_on) {
    return std::unexpected(core::assistant_switched_off());
  }
  TAVORO_TRY(feature_enabled(books, kAssistantModule));
  return entry ? feature_enabled(books, entry->module) : core::Status{};
}

core::Status check_assistant_coverage(const BooksContext& books, std::string_view method,
                                      const MethodEntry* entry) {
  if (ai_method_permissions(method)) {
    if (books.assistant_apply) return ai_check_method(books, method);
    return std::unexpected(core::ai_ceiling("Propose a change and use the approval pipeline."));
  }
  if (find_ai_read(method)) return ai_require_read_permission(books, method);
  if (has_fact(entry, MethodFact::AiOwnGrant))
    return ai_require_permission(books, entry->permission);
  if (has_fact(entry, MethodFact::AiFree)) return {};
  return std::unexpected(
      core::out_of_coverage("This method is not available through the assistant."));
}

core::Status check_assistant_ceiling(BooksContext& books, std::string_view method,
                                     const MethodEntry* entry, std::span<const core::Json> args) {
  if (!via_assistant(books)) return {};
  if (is_ai_excluded_method(method)) return std::unexpected(core::ai_ceiling(kAiNotAvailable));
  // On cloud books the assistant's tickets make the request itself the
  // assistant's, and its tool calls come as aiExecute of their own: the call it
  // names meets this gate in turn, switched-off book included. Within any call
  // it stays outside the assistant's reach.
  if (method == kAssistantToolCall && books.outermost_call) return {};
  TAVORO_TRY(check_assistant_switched_on(books, entry));
  if (method == "aiChangeApply" && argument_at(args, 2) == "tap") {
    return std::unexpected(core::ai_ceiling("Only the signed-in person can approve this change."));
  }
  return check_assistant_coverage(books, method, entry);
}

// ---- steps 3 to 12 ---------------------------------------------------------------

constexpr std::string_view kHrModules[] = {
    "hr",          "self_service", "leave",       "attendance", "final_dues", "discipline",
    "performance", "training",     "recruitment", "safety",     "payroll",
};
constexpr std::string_view kSelfServiceModule = "self_service";
constexpr std::string_view kStationGrant = "etims.sign";
constexpr std::string_view kSettingsGrant = "settings.edit";

core::Status check_name_and_count(std::string_view method, std::span<const core::Json> args) {
  if (method.size() > kMaxMethodNameBytes || args.size() > kMaxMethodArguments) {
    return std::unexpected(core::invalid_request());
  }
  return {};
}

core::Status check_module_switch(BooksContext& books, const MethodEntry* entry) {
  if (entry == nullptr || (entry->kind != MethodKind::Write && entry->kind != MethodKind::Admin)) {
    return {};
  }
  return feature_enabled(books, entry->module);
}

core::Status check_station(BooksContext& books, const MethodEntry* entry) {
  if (local_etims_station(books) == nullptr || entry == nullptr ||
      entry->permission != kStationGrant) {
    return {};
  }
  TAVORO_TRY(etims_station_gate(books));
  return {};
}

core::Status check_hr_gate(const BooksContext& books, std::string_view method,
                           const MethodEntry* entry) {
  if (entry == nullptr || entry->permission.empty() || !names_hold(kHrModules, entry->module) ||
      is_ai_check_method(method)) {
    return {};
  }
  return require_hr_permission(books, entry->permission);
}

// The HR gate binds every actor to the grants of the HR modules' methods. Any
// other method's registry permission binds a member (a signed-in person, a
// support session, a workflow run): the interface hiding a button is no
// refusal. The assistant, api keys and extensions are held to their grants by
// their own gates (the ceiling, the extension guard); the device owner holds
// every grant. Refused as the command groups' own grant checks refuse
// (HR_FORBIDDEN), unless the method's own checks answer in other words.
constexpr std::string_view kExtensionsModule = "extensions";
constexpr std::string_view kApproverGrant = "approvals.approve";

// The extension methods answer a member without their grant as the list
// access of the extensions answers one: NO_PERMISSION, in words of its own
// for the grant that sets extensions up.
core::Status require_extension_grant(const BooksContext& books, std::string_view permission) {
  if (names_hold(books.session_actor->permissions, permission)) return {};
  return std::unexpected(permission == "ext.manage" ? ext_manage_refusal() : ext_list_refusal());
}

core::Status check_member_grant(const BooksContext& books, std::string_view method,
                                const MethodEntry* entry) {
  // A setting's grant follows from its key, which the meta-key step has held
  // the actor to already: a member with tax.edit keeps the eTIMS settings
  // without the settings grant the registry names.
  if (!books.session_actor || entry == nullptr || entry->permission.empty() ||
      names_hold(kHrModules, entry->module) || method == "setMeta") {
    return {};
  }
  switch (books.session_actor->via.kind) {
    case core::ActorViaKind::Assistant:
    case core::ActorViaKind::ApiKey:
    case core::ActorViaKind::Extension:
      return {};
    case core::ActorViaKind::Direct:
    case core::ActorViaKind::Support:
    case core::ActorViaKind::Workflow:
      break;
  }
  // The assistant's settings and activity answer as the assistant gate does,
  // so a person is told in its words which grant they lack.
  if (entry->module == kAssistantModule) {
    if (entry->permission == kSettingsGrant)
      return core::require_settings_edit(&*books.session_actor);
    return ai_require_permission(books, entry->permission);
  }
  if (entry->module == kExtensionsModule) return require_extension_grant(books, entry->permission);
  // Without the approver's grant the approver test refuses a decision and the
  // inbox, in the approvals' words.
  if (entry->permission == kApproverGrant &&
      !names_hold(books.session_actor->permissions, kApproverGrant))
    return std::unexpected(core::approval_forbidden());
  return require_hr_permission(books, entry->permission);
}

core::Status check_self_service_arguments(const MethodEntry* entry,
                                          std::span<const core::Json> args) {
  const bool too_many = (args.size() >= 1 && has_fact(entry, MethodFact::NoArgument)) ||
                        (args.size() >= 2 && has_fact(entry, MethodFact::OneArgument));
  if (too_many) return std::unexpected(core::invalid_input("Unexpected self-service arguments"));
  return {};
}

core::Status check_self_service_gate(BooksContext& books, const MethodEntry* entry) {
  if (entry == nullptr || entry->module != kSelfServiceModule) return {};
  const SelfServiceAccess access =
      entry->kind == MethodKind::Write ? SelfServiceAccess::Write : SelfServiceAccess::Read;
  TAVORO_TRY(check_self_service_access(books, access));
  return {};
}

bool reads_one_long_text(std::string_view method) {
  constexpr std::string_view kLongTextMethods[] = {"syncApply", "extInspect", "extInstall",
                                                   "extUpgrade"};
  return std::ranges::find(kLongTextMethods, method) != std::end(kLongTextMethods);
}

// Every check before the command groups, in the head's order.
core::Status check_call(BooksContext& books, std::string_view method, const MethodEntry* entry,
                        std::span<const core::Json> args) {
  TAVORO_TRY(check_till_lock(books, method, entry, args));
  TAVORO_TRY(check_assistant_ceiling(books, method, entry, args));
  TAVORO_TRY(check_name_and_count(method, args));
  // Another device's change set is read past one text's bound (the whole
  // request's still holds): the apply refuses the one change that carries it,
  // where refusing the set would stop this device at it for good. A package
  // too is one text, which the package reader refuses past its own bound in
  // the words of inspection and install.
  TAVORO_TRY(check_request_arguments(
      args, reads_one_long_text(method) ? std::size_t{kMaxRequestTextBytes} : kMaxTextBytes));
  TAVORO_TRY(extension_guard(books, method, args));
  TAVORO_TRY(check_branch_scope(books, method, entry, args));
  TAVORO_TRY(check_meta_key_access(books, method, args));
  TAVORO_TRY(check_module_switch(books, entry));
  TAVORO_TRY(check_station(books, entry));
  TAVORO_TRY(check_hr_gate(books, method, entry));
  TAVORO_TRY(check_member_grant(books, method, entry));
  TAVORO_TRY(check_self_service_arguments(entry, args));
  return check_self_service_gate(books, entry);
}

}  // namespace

core::Result<core::Json> offer_to_command_groups(BooksContext& books, std::string_view method,
                                                 std::span<const core::Json> args) {
  for (const CommandGroup& group : command_groups()) {
    std::optional<core::Json> reply = TAVORO_TRY(group.serve(books, method, args));
    if (reply) return std::move(*reply);
  }
  return std::unexpected(core::invalid_input(core::kUnknownRequest));
}

core::Status check_dispatch_call(BooksContext& books, std::string_view method,
                                 std::span<const core::Json> args) {
  install_domain_sides();
  return check_call(books, method, core::find_method(method), args);
}

namespace {

core::Result<core::Json> checked_call(BooksContext& books, std::string_view method,
                                      std::span<const core::Json> args) {
  TAVORO_TRY(check_dispatch_call(books, method, args));
  core::Json reply = TAVORO_TRY(offer_to_command_groups(books, method, args));
  TAVORO_TRY(redact_reply(reply, books));
  return reply;
}

}  // namespace

core::Result<core::Json> dispatch_head(BooksContext& books, std::string_view method,
                                       std::span<const core::Json> args) {
  // The command's own write then nests in this one, which the head's read of
  // the record shares.
  if (books.write_depth == 0 && runner_call_reads_its_record(books, method, args)) {
    return write_transaction_reply(
        books, [&](BooksContext& inner) { return checked_call(inner, method, args); });
  }
  return checked_call(books, method, args);
}

core::Result<std::string> dispatch_head_text(BooksContext& books, std::string_view method,
                                             std::span<const core::Json> args) {
  const RawMethodBody raw = bound_raw_body(method);
  if (raw == nullptr) {
    const core::Json reply = TAVORO_TRY(dispatch_head(books, method, args));
    return compact_json_text(reply);
  }
  TAVORO_TRY(check_dispatch_call(books, method, args));
  // Every bound name is listed by a command group (the bindings test holds
  // that), so the body here is the one the groups would have run.
  core::WrittenJson written = TAVORO_TRY(raw(books, method, args));
  if (!written.all_text_utf8) return std::unexpected(core::storage_error());
  return std::move(written.text);
}

}  // namespace tavoro::db

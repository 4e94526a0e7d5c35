// Switching an extension on and off. On goes through the approval of the kind
// "extension_activation": the extension is checked as bound, submitted, and
// the approval's final OK records the `enabled` event and stores the policy
// templates of its lists. Off withdraws and retires what being on set up.
#include <nlohmann/json.hpp>
#include <set>

#include "core/result.hpp"
#include "core/sha256.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/ext/install/install_steps.hpp"
#include "db/ext/install/trigger_conflicts.hpp"
#include "ext/expr/expr_lookups.hpp"

namespace tavoro::db {
namespace {

// One write, opened by ext_set_enabled, carries either switch_on or switch_off. Turning on runs
// its checks first and then submits to the approval code, which works through the two callbacks
// registered at the bottom: describe_activation says what is being approved, who asked and whether
// it is still open, and apply_activation acts once the status is Approved. Both callbacks load the
// install again from the database and share no variables with switch_on. The registration
// therefore has to run before approvals of this kind are used.
const AuditAction kAuditExtEnabled{"ext.enabled", kAuditOpen};

constexpr std::string_view kActivationKind = "extension_activation";
// Compared with the string's size, so it counts bytes: a note in a script that takes several bytes
// a letter reaches the limit with fewer letters.
constexpr std::size_t kMaxSwitchNoteBytes = 2'000;
constexpr std::size_t kMaxTemplateOwnerBytes = 128;

core::EngineError slot_unbound(std::string_view message) {
  return core::EngineError{"SLOT_UNBOUND", std::string(message)};
}

// Finds the amount from which a list's approval applies. The template names a param rather than a
// number, and a bound value wins over the param's default. With no minimum in the template the
// result is 0. A bound value that is not readable money text is refused; the default does not step
// in for it.
core::Result<core::Amount> template_minimum(const ext::Manifest& manifest,
                                            const ext::PolicyTemplate& policy,
                                            const ext::SlotBindings& bindings) {
  if (!policy.min_amount) return core::Amount{0};
  constexpr std::string_view kParam = "$param.";
  // Cuts the first seven characters, so "$param.limit" gives the id "limit". The std::min keeps
  // the start position within the text, because substr throws when it starts past the end; a
  // shorter text gives an empty id.
  const std::string_view id = std::string_view(*policy.min_amount)
                                  .substr(std::min(kParam.size(), policy.min_amount->size()));
  const auto bound = bindings.find(std::string(id));
  const auto param = std::ranges::find(manifest.params, id, &ext::Param::id);
  const core::Json* value = nullptr;
  if (bound != bindings.end()) {
    value = &bound->second;
  } else if (param != manifest.params.end() && !param->default_value.is_null()) {
    // Points into the manifest, as the branch above points into the bindings, so nothing is
    // copied. Both outlive the pointer because the caller holds them.
    value = &param->default_value;
  }
  if (value == nullptr) return std::unexpected(slot_unbound("Set the approval limit first."));
  const std::optional<std::int64_t> amount =
      value->is_string() ? read_money_text(value->get<std::string>()) : std::nullopt;
  // Zero is accepted as a limit; negative amounts and text that does not read as money are not.
  if (!amount || *amount < 0)
    return std::unexpected(core::invalid_input("Check the approval limit"));
  return *amount;
}

// Turns the template's steps into approval steps in the same order, replacing each slot with the
// person or role bound to it. One unbound slot fails the whole list, so a policy is never built
// with a step left out.
core::Result<std::vector<ApprovalStep>> template_steps(const ext::Manifest& manifest,
                                                       const ext::PolicyTemplate& policy,
                                                       const ext::SlotBindings& bindings) {
  std::vector<ApprovalStep> steps;
  for (const ext::PolicyStep& step : policy.steps) {
    const auto slot = std::ranges::find(manifest.slots, step.slot, &ext::Slot::id);
    // A step naming a slot the manifest lacks is a fault in the stored package, not something the
    // user can bind, hence a storage error instead of SLOT_UNBOUND.
    if (slot == manifest.slots.end()) return std::unexpected(core::storage_error());
    const auto bound = bindings.find(step.slot);
    const std::string id =
        bound != bindings.end() && bound->second.is_string()
            ? std::string(core::trim_ascii_blanks(bound->second.get_ref<const std::string&>()))
            : std::string();
    // Missing, non-text and blank bindings all arrive here as an empty id. Blanks around a value
    // are trimmed first, so " anna " becomes "anna" and "  " counts as unbound.
    if (id.empty()) return std::unexpected(slot_unbound("Choose who gives the OK first."));
    const bool person = ext::parse_ref_kind(slot->kind) == "person";
    steps.push_back({person ? ApprovalStepKind::Person : ApprovalStepKind::Role, id});
  }
  return steps;
}

// One policy per list whose approval carries a template, as it would be
// stored on activation.
core::Result<std::vector<ApprovalPolicy>> check_policy_template(const InstalledExtension& installed,
                                                                const ext::SlotBindings& bindings) {
  // Both switch_on and store_template_policies build the drafts here, so the check before
  // submission and the storing after approval follow the same rules. Lists without a template add
  // nothing, and an extension with none gives an empty result, which is a success.
  std::vector<ApprovalPolicy> policies;
  for (const ext::RecordType& type : installed.manifest.records) {
    if (!type.approval || !type.approval->policy_template) continue;
    const ext::PolicyTemplate& policy = *type.approval->policy_template;
    ApprovalPolicy draft;
    // The id is derived from the extension and the list type, so activating again arrives at the
    // same id for the same list.
    draft.id = policy_template_id(installed.ext_id, type.type);
    draft.doc_kind = type.type;
    draft.min_amount = TAVORO_TRY(template_minimum(installed.manifest, policy, bindings));
    draft.steps = TAVORO_TRY(template_steps(installed.manifest, policy, bindings));
    policies.push_back(std::move(draft));
  }
  return policies;
}

// Builds every draft before saving the first, so a missing limit or approver in a later list stops
// the work before anything is stored. Each policy's input is then checked just before its own
// save.
core::Status store_template_policies(BooksContext& books, const InstalledExtension& installed,
                                     const ext::SlotBindings& bindings) {
  if (installed.ext_id.size() > kMaxTemplateOwnerBytes)
    return std::unexpected(core::invalid_input("Invalid template owner"));
  const std::vector<ApprovalPolicy> policies =
      TAVORO_TRY(check_policy_template(installed, bindings));
  for (const ApprovalPolicy& policy : policies) {
    TAVORO_TRY(check_approval_policy_input(policy.min_amount, policy.steps, policy.branch_id));
    TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
      TAVORO_TRY(save_template_policy(inner, installed.ext_id, policy));
      return {};
    }));
  }
  return {};
}

// Counts the enabled events of this extension over its whole history, including those an upgrade
// writes to carry an activation over. Switching off does not lower the number.
core::Result<std::int64_t> activations_so_far(BooksContext& books, std::string_view ext_id) {
  const SqlValue count = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT COUNT(*) FROM ext_install_events WHERE ext_id=? AND action='enabled'",
                   {std::string(ext_id)}));
  const auto* number = std::get_if<std::int64_t>(&count);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

// What an approver approves: this version as bound now. Each activation
// counts, so an activation approved once is never taken for the next one.
core::Result<std::string> activation_fingerprint(BooksContext& books,
                                                 const InstalledExtension& installed) {
  const std::optional<std::string> binding =
      TAVORO_TRY(current_binding_hash(books, installed.ext_id));
  const std::int64_t activations = TAVORO_TRY(activations_so_far(books, installed.ext_id));
  // The hash changes when any of these facts does. With version 1.2.0 and an unchanged binding,
  // the first activation is hashed with activations 0; once its enabled event is stored the count
  // is 1, so switching off and on again gives another fingerprint and needs a new OK.
  core::Json facts = core::Json::object();
  facts["ext"] = installed.ext_id;
  facts["version"] = installed.version;
  facts["sha256"] = installed.sha256;
  // An extension without a stored binding is hashed with an explicit null, so the key is present
  // either way.
  facts["bindingHash"] = binding ? core::Json(*binding) : core::Json();
  facts["activations"] = activations;
  const std::string text = TAVORO_TRY(compact_json_text(facts));
  return core::to_hex_lower(core::sha256(text));
}

// Who asked: the requester of the submission still waiting on this very
// activation, else whoever acts now.
core::Result<std::string> activation_requester(BooksContext& books, std::string_view ext_id,
                                               const std::string& fingerprint) {
  // The fingerprint is part of the match. If the settings were bound anew after someone asked, the
  // earlier submission no longer matches and the person acting now becomes the requester.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT requester_id FROM approval_submissions WHERE id=? AND withdrawn=0 AND fingerprint=?",
      {approval_submission_key(kActivationKind, ext_id), fingerprint}));
  if (row) return row_string(*row, "requester_id");
  return current_actor(books).id;
}

// Answers the approval code's question about what the document is at this moment. Nothing is
// cached, so a changed binding or version shows up in the fingerprint on the next call.
core::Result<ApprovalDocument> describe_activation(BooksContext& books, std::string_view ext_id) {
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  if (!installed) return std::unexpected(core::not_found("This feature is not installed"));
  ApprovalDocument document;
  document.fingerprint = TAVORO_TRY(activation_fingerprint(books, *installed));
  // Needs the fingerprint from the line before, since the waiting submission is looked up by it.
  document.requester_id = TAVORO_TRY(activation_requester(books, ext_id, document.fingerprint));
  // An extension that is already on, or has been removed, leaves nothing to decide.
  document.open = !installed->uninstalled && !installed->enabled;
  return document;
}

// Finds the approval to name in the enabled event. Where several steps were approved, the highest
// step wins, and among rows of that step the one with the highest rowid: with steps 1 and 2
// approved, the decision of step 2 is returned. No approved row gives an empty optional, not an
// error.
core::Result<std::optional<std::string>> approving_decision(BooksContext& books,
                                                            std::string_view ext_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT a.id FROM approvals a JOIN approval_submissions s ON s.submission_id=a.submission_id "
      "WHERE s.id=? AND a.doc_kind=? AND a.doc_id=? AND a.status='approved' "
      "ORDER BY a.step DESC,a.rowid DESC LIMIT 1",
      {approval_submission_key(kActivationKind, ext_id), std::string(kActivationKind),
       std::string(ext_id)}));
  if (!row) return std::optional<std::string>();
  std::string id = TAVORO_TRY(row_string(*row, "id"));
  return std::optional<std::string>(std::move(id));
}

core::Status apply_activation(BooksContext& books, std::string_view ext_id, ApprovalStatus status) {
  // The hook does nothing for any other status, so a rejected or still waiting approval leaves the
  // extension as it was.
  if (status != ApprovalStatus::Approved) return {};
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  // Makes a repeated call harmless: once the enabled event counts, a second run stops here and
  // adds neither a second event nor a second audit entry.
  if (!installed || installed->uninstalled || installed->enabled) return {};
  const ext::SlotBindings bindings = TAVORO_TRY(load_ext_bindings(books, ext_id));
  // Comes before the enabled event, so that a template that cannot be stored ends the activation
  // with no event written.
  TAVORO_TRY(store_template_policies(books, *installed, bindings));
  const std::optional<std::string> decision = TAVORO_TRY(approving_decision(books, ext_id));
  const std::optional<std::string> hash = TAVORO_TRY(current_binding_hash(books, ext_id));
  const core::Json binding = hash ? core::Json(*hash) : core::Json();
  // Keeps the hash of the binding in force at this moment, which gives later readers something to
  // compare a newer binding with.
  TAVORO_TRY(insert_ext_install_event(books, {.ext_id = installed->ext_id,
                                              .version = installed->version,
                                              .action = InstallAction::Enabled,
                                              .decision_id = decision,
                                              .detail = {{"bindingHash", binding}},
                                              .note = std::nullopt}));
  return write_audit_log(
      books, kAuditExtEnabled,
      {{"ext", installed->ext_id}, {"version", installed->version}, {"bindingHash", binding}});
}

// A null argument means no note was given. A number or an object is refused instead of being
// turned into text.
core::Result<std::optional<std::string>> optional_note(const core::Json& argument) {
  if (argument.is_null()) return std::optional<std::string>();
  if (!argument.is_string()) return std::unexpected(core::invalid_input("Enter a text value"));
  return std::optional<std::string>(argument.get<std::string>());
}

bool blank_note(const std::optional<std::string>& note) {
  return !note || core::trim_ascii_blanks(*note).empty();
}

// After the submission: the caller's own OK at once when a note came with it.
// When the caller is the one person who could give the OK (their own request,
// which needs a note), a request without one would wait for ever: refused.
core::Status decide_own_activation(BooksContext& books, std::string_view ext_id,
                                   const std::optional<std::string>& note) {
  const ApprovalState state = TAVORO_TRY(load_approval_state(books, kActivationKind, ext_id));
  // The submission may already have left the waiting state, in which case there is no decision
  // left to give.
  if (state.status != ApprovalStatus::PendingApproval) return {};
  const bool may_decide = TAVORO_TRY(approver_may_decide(books, state));
  if (!may_decide) return {};
  if (blank_note(note)) {
    // A blank note from someone who may decide has two outcomes. On their own request it is an
    // error, which also fails the write around the submission; on a request made by another person
    // the submission simply goes on waiting.
    if (current_actor(books).id == state.requester_id)
      return std::unexpected(core::note_required("Add a note to approve your own request."));
    return {};
  }
  // Reached with a real note only, which is stored as the reason for this OK.
  TAVORO_TRY(decide_approval(books, kActivationKind, ext_id, true, note));
  return {};
}

core::Status switch_on(BooksContext& books, std::string_view ext_id,
                       const std::optional<std::string>& note, const ExtBookCalls& calls) {
  const InstalledExtension installed = TAVORO_TRY(require_installed(books, ext_id));
  // Asking to switch on what is on already succeeds without any check, submission or audit entry.
  if (installed.enabled) return {};
  TAVORO_TRY(calls.feature_enabled(books, "extensions"));
  TAVORO_TRY(check_required_blocks(books, installed.manifest, BlocksFor::Enabling, calls));
  const ext::SlotBindings bindings = TAVORO_TRY(load_ext_bindings(books, ext_id));
  const ext::Capabilities catalogue = TAVORO_TRY(load_ext_catalogue());
  TAVORO_TRY(check_activation_binding(books, installed.manifest, catalogue, bindings));
  // The drafts are thrown away; only the errors matter. An unset limit or approver is reported to
  // the person asking now, not to the approver at the final OK, when the same drafts are built for
  // storing.
  TAVORO_TRY(check_policy_template(installed, bindings));
  std::vector<InstalledExtension> all = TAVORO_TRY(list_installed_extensions(books));
  // A workflow a person paused starts on nothing, so it clashes with nothing.
  for (InstalledExtension& other : all) {
    const std::set<std::string> paused = TAVORO_TRY(load_pause_state(books, other.ext_id));
    // Changes only the loaded copies in this list. The stored manifests keep their paused
    // workflows.
    std::erase_if(other.manifest.workflows, [&paused](const ext::Workflow& workflow) {
      return paused.contains(workflow.id);
    });
  }
  TAVORO_TRY(check_trigger_conflicts(installed, all, catalogue));
  // Last of the steps that can refuse, so a submission exists only for an extension that passed
  // them all. An activation has no amount of its own, hence 0.
  TAVORO_TRY(submit_for_approval(books, kActivationKind, ext_id, 0, std::nullopt));
  return decide_own_activation(books, ext_id, note);
}

core::Status switch_off(BooksContext& books, std::string_view ext_id) {
  const InstalledExtension installed = TAVORO_TRY(require_installed(books, ext_id));
  // Switching off twice is a success, and the second call retires nothing.
  if (!installed.enabled) return {};
  return switch_off_extension(books, installed, "disabled");
}

}  // namespace

core::Result<core::Json> ext_set_enabled(BooksContext& books, std::span<const core::Json> args,
                                         const ExtBookCalls& calls) {
  const std::string ext_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const core::Json& on = argument_at(args, 1);
  // Strictly a boolean: 1, "true" and null are refused, so a missing argument cannot be taken for
  // off.
  if (!on.is_boolean()) return std::unexpected(core::invalid_input("Choose on or off"));
  const std::optional<std::string> note = TAVORO_TRY(optional_note(argument_at(args, 2)));
  TAVORO_TRY(require_ext_manage(books));
  if (note) TAVORO_TRY(core::check_text_length(note->size(), kMaxSwitchNoteBytes));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    if (on.get<bool>()) return switch_on(inner, ext_id, note, calls);
    return switch_off(inner, ext_id);
  }));
  // Loaded again because the write changed the state. When another person still has to give the
  // OK, the answer shows the extension as off with its activation waiting.
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  if (!installed) return std::unexpected(core::storage_error());
  return ext_summary(books, *installed);
}

// Ties the activation kind to its two callbacks. This is the only place that reaches
// apply_activation, so an approval given without it would switch nothing on.
void register_extension_activation_hook() {
  register_approval_hook(kActivationKind, ApprovalHook{describe_activation, apply_activation});
}

}  // namespace tavoro::db

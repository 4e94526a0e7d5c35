// The checks and writes the setup methods share. The checks that read the book
// run inside the caller's write, so what they found still holds when it commits.
#include "db/ext/install/install_steps.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/stable_id.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/audit.hpp"
#include "db/base/modules.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "ext/manifest_hash.hpp"

namespace tavoro::db {
namespace {

// Guards and shared writes for setting up an extension: who may manage it, which roles and blocks
// it takes, what is bound to it, and how it is switched off. The functions return a Status or a
// Result, and TAVORO_TRY hands a failure straight to the caller, so later steps do not run after a
// refusal. They share no state beyond the BooksContext they are given, and those that read or
// write rows do so through its connection. Switching off has a fixed order: templates retired,
// submissions withdrawn, the event recorded, the audit entry written.
const AuditAction kAuditApprovalTemplateRetired{"approval.template_retired", kAuditOpen};
const AuditAction kAuditExtDisabled{"ext.disabled", kAuditOpen};

// The refusal in check_install_roles spells out 30 in its text, so the two change together.
constexpr std::size_t kMaxInstallRoles = 30;
constexpr std::size_t kMaxRoleNameBytes = 64;
constexpr std::int64_t kMaxMoneyMinorUnits = 9'007'199'254'740'991;
constexpr std::string_view kNotInstalled = "This feature is not installed";

bool blank_text(std::string_view text) {
  return core::trim_ascii_blanks(text).empty();
}

// A single foreign permission refuses the whole grant. "*" passes without a lookup; other ids must
// equal one the manifest declares. An empty list passes, which gives the role nothing.
core::Status check_role_grant(const ext::Manifest& manifest, const std::string& role,
                              const std::vector<std::string>& permissions) {
  TAVORO_TRY(core::check_text_length(role.size(), kMaxRoleNameBytes));
  if (blank_text(role)) return std::unexpected(core::invalid_input("Choose a role"));
  for (const std::string& permission : permissions) {
    const bool own = permission == "*" ||
                     std::ranges::find(manifest.permissions, permission, &ext::PermissionDef::id) !=
                         manifest.permissions.end();
    if (!own)
      return std::unexpected(core::EngineError{
          "FOREIGN_PERMISSION", "A role can only get this block's own permissions here."});
  }
  return {};
}

core::Status check_required_extension(BooksContext& books, std::string_view id, BlocksFor purpose) {
  // An extension without a row has no manifest to take a name from, so that refusal carries the
  // raw id, while one that was uninstalled or is off is refused by its manifest name.
  const std::optional<InstalledExtension> required = TAVORO_TRY(load_ext_install(books, id));
  if (!required) return std::unexpected(core::module_off(id));
  // Installing accepts a required extension that is still off; enabling needs it on.
  const bool on_enough = purpose == BlocksFor::Installing || required->enabled;
  if (required->uninstalled || !on_enough)
    return std::unexpected(core::module_off(required->manifest.name));
  return {};
}

core::Status retire_policy_template(BooksContext& books, const InstalledExtension& installed,
                                    const ext::RecordType& type) {
  const std::string id = policy_template_id(installed.ext_id, type.type);
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The active=1 condition makes the changed count tell whether something was retired. A
    // template that was never stored, or is already retired, gives 0 and leaves no audit entry.
    const std::int64_t changed = TAVORO_TRY(sql_execute(
        inner.connection, "UPDATE approval_policies SET active=0 WHERE id=? AND active=1", {id}));
    if (changed == 0) return {};
    return write_audit_log(inner, kAuditApprovalTemplateRetired,
                           {{"owner", installed.ext_id}, {"kind", type.type}, {"id", id}});
  });
}

core::Status withdraw_open_submissions(BooksContext& books, std::string_view kind) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT doc_id FROM approval_submissions WHERE doc_kind=? AND withdrawn=0",
      {std::string(kind)}));
  // The rows were read in full before this loop, so no cursor is open on approval_submissions
  // while the withdrawals run. A failed withdrawal stops the loop and is passed up.
  for (const RowMap& row : rows) {
    const std::string doc_id = TAVORO_TRY(row_string(row, "doc_id"));
    TAVORO_TRY(withdraw_approval_submission(books, kind, doc_id));
  }
  return {};
}

}  // namespace

core::Status require_ext_manage(const BooksContext& books) {
  if (!books.session_actor) return {};
  const auto& permissions = books.session_actor->permissions;
  if (std::ranges::find(permissions, "ext.manage") != permissions.end()) return {};
  return std::unexpected(ext_manage_refusal());
}

core::Result<std::optional<RoleGrants>> read_role_grants(const core::Json& argument) {
  // Null and {} differ: null gives no value, which later selects the manifest's defaults, while {}
  // gives an empty map, which counts as a choice and grants nothing.
  if (argument.is_null()) return std::optional<RoleGrants>();
  if (!argument.is_object()) return std::unexpected(core::fields_error());
  RoleGrants grants;
  for (const auto& [role, permissions] : argument.items()) {
    if (!permissions.is_array()) return std::unexpected(core::fields_error());
    // The entry is made before the list is read, so a role with an empty array stays in the result
    // with no permissions.
    std::vector<std::string>& list = grants[role];
    for (const core::Json& permission : permissions) {
      if (!permission.is_string()) return std::unexpected(core::fields_error());
      list.push_back(permission.get<std::string>());
    }
  }
  return std::optional<RoleGrants>(std::move(grants));
}

core::Result<RoleGrants> check_install_roles(const ext::Manifest& manifest,
                                             const std::optional<RoleGrants>& given) {
  // Given grants replace the defaults as a whole; the two are not merged. The defaults go through
  // the same checks as a person's choice.
  const RoleGrants& grants = given ? *given : manifest.role_defaults;
  if (grants.size() > kMaxInstallRoles)
    return std::unexpected(core::invalid_input("Choose at most 30 roles"));
  for (const auto& [role, permissions] : grants)
    TAVORO_TRY(check_role_grant(manifest, role, permissions));
  return grants;
}

core::Status check_required_blocks(BooksContext& books, const ext::Manifest& manifest,
                                   BlocksFor purpose, const ExtBookCalls& calls) {
  for (const std::string& block : manifest.requires_blocks.blocks) {
    // The "x." prefix marks an extension; other ids must name a module of the engine. Whether a
    // module is on is asked through `calls`, and just for enabling.
    if (block.starts_with("x.")) {
      TAVORO_TRY(check_required_extension(books, block, purpose));
    } else if (find_module_def(block) == nullptr) {
      return std::unexpected(
          core::EngineError{"REF_UNRESOLVED", "This block needs a feature Tavoro does not have."});
    } else if (purpose == BlocksFor::Enabling) {
      TAVORO_TRY(calls.feature_enabled(books, block));
    }
  }
  return {};
}

// Works on digits alone, without floating point, so no cent is lost to rounding. "250.00" gives
// 25000 and "-12.5" gives -1250.
std::optional<std::int64_t> read_money_text(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view cents = point == std::string_view::npos ? "" : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
  };
  // Both ".5" and "5." are refused, and "1.2.3" fails because its cents part "2.3" holds a point.
  // The 15-digit limit also keeps the sum below from overflowing: 999,999,999,999,999 times 100 is
  // under 10^17, well inside 64 bits.
  if (whole.empty() || whole.size() > 15 || !digits(whole) || !digits(cents) || cents.size() > 2 ||
      (point != std::string_view::npos && cents.empty()))
    return std::nullopt;
  std::int64_t value = 0;
  for (const char c : whole) value = value * 10 + (c - '0');
  value *= 100;
  // A lone decimal counts as tenths: "12.5" adds 50, "12.05" adds 5.
  if (!cents.empty()) value += (cents[0] - '0') * 10 + (cents.size() > 1 ? cents[1] - '0' : 0);
  if (value > kMaxMoneyMinorUnits) return std::nullopt;
  return negative ? -value : value;
}

core::Result<InstalledExtension> require_installed(BooksContext& books, std::string_view ext_id) {
  std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  // An uninstalled extension can still have a row, so the flag is tested as well, and both cases
  // read the same to the caller.
  if (!installed || installed->uninstalled) return std::unexpected(core::not_found(kNotInstalled));
  return std::move(*installed);
}

core::Result<std::string> binding_hash_of(const core::Json& settings) {
  return ext::canonical_sha256(settings);
}

core::Result<std::optional<std::string>> current_binding_hash(BooksContext& books,
                                                              std::string_view ext_id) {
  // The first row by slot id answers for the whole binding, which relies on the rows of one
  // extension carrying the same hash.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT binding_hash FROM ext_bindings WHERE ext_id=? ORDER BY slot_id",
      {std::string(ext_id)}));
  if (!row) return std::optional<std::string>();
  std::string hash = TAVORO_TRY(row_string(*row, "binding_hash"));
  return std::optional<std::string>(std::move(hash));
}

core::Result<ext::SlotBindings> load_ext_bindings(BooksContext& books, std::string_view ext_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT slot_id,value_json FROM ext_bindings WHERE ext_id=? ORDER BY slot_id",
                     {std::string(ext_id)}));
  ext::SlotBindings bindings;
  for (const RowMap& row : rows) {
    std::string slot = TAVORO_TRY(row_string(row, "slot_id"));
    const std::string text = TAVORO_TRY(row_string(row, "value_json"));
    const core::Json value = core::parse_json(text);
    // Kept text that does not parse is reported as a storage failure, not as wrong input from the
    // person.
    if (value.is_discarded()) return std::unexpected(core::storage_error());
    bindings.emplace(std::move(slot), value);
  }
  return bindings;
}

core::Status check_activation_binding(const BooksContext& books, const ext::Manifest& manifest,
                                      const ext::Capabilities& catalogue,
                                      const ext::SlotBindings& bindings) {
  // Without a session actor the device owner's permissions are used, the same reading of a missing
  // actor as in require_ext_manage.
  const core::Actor actor = books.session_actor ? *books.session_actor : core::device_owner_actor();
  std::vector<ext::Finding> findings;
  ext::check_binding(findings, manifest, catalogue, bindings, actor.permissions);
  if (const ext::Finding* error = ext::first_error(findings))
    return std::unexpected(finding_error(*error));
  return {};
}

core::Status switch_off_extension(BooksContext& books, const InstalledExtension& installed,
                                  std::string_view action) {
  for (const ext::RecordType& type : installed.manifest.records) {
    if (type.approval && type.approval->policy_template)
      TAVORO_TRY(retire_policy_template(books, installed, type));
  }
  // Goes through each record type, with or without an approval in the manifest; a type with no
  // open submissions just yields no rows.
  for (const ext::RecordType& type : installed.manifest.records)
    TAVORO_TRY(withdraw_open_submissions(books, type.type));
  // An activation request is filed under the extension's own id. It is withdrawn even when the
  // extension is off, since a request can be waiting at that point.
  TAVORO_TRY(withdraw_approval_submission(books, "extension_activation", installed.ext_id));
  // Tests the state the caller loaded, so an extension that was already off gets the audit entry
  // below but no second `disabled` event.
  if (installed.enabled) {
    TAVORO_TRY(insert_ext_install_event(books, {.ext_id = installed.ext_id,
                                                .version = installed.version,
                                                .action = InstallAction::Disabled,
                                                .decision_id = std::nullopt,
                                                .detail = core::Json::object(),
                                                .note = std::nullopt}));
  }
  return write_audit_log(
      books, kAuditExtDisabled,
      {{"ext", installed.ext_id}, {"version", installed.version}, {"action", action}});
}

std::string policy_template_id(std::string_view ext_id, std::string_view record_type) {
  // Equal inputs give an equal id, so retire_policy_template can work out which row to retire from
  // the extension and record type alone.
  return core::stable_id("policy-template|" + std::string(ext_id) + "|" + std::string(record_type));
}

}  // namespace tavoro::db

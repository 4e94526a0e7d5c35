// Adding, updating and removing a package. A package is read and judged
// before the write opens (reading it touches no table); everything that reads
// the book is checked inside the write, so two writers on one book cannot
// both pass a check that only one of them may.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/ext/install/install_steps.hpp"
#include "ext/manifest_hash.hpp"
#include "ext/package/manifest_diff.hpp"
#include "ext/package/semantic_version.hpp"

namespace tavoro::db {
namespace {

// Installing and upgrading share read_package_call, then open one write that checks the book,
// stores the version, appends install events and writes an audit entry. An upgrade goes further:
// it compares the manifests, and the class of the change decides whether the extension is switched
// off or its activation carried over, after which existing records are rebuilt. Removal reads no
// package and instead looks for dependents before switching off. All three answer with a summary
// loaded after the write, so it shows what was stored.
const AuditAction kAuditExtInstalled{"ext.installed", kAuditOpen};
const AuditAction kAuditExtUpgraded{"ext.upgraded", kAuditOpen};
const AuditAction kAuditExtUninstalled{"ext.uninstalled", kAuditOpen};

// Counts extensions that are installed, whether on or off; removed ones free their place.
constexpr std::int64_t kMaxInstalledExtensions = 20;
constexpr std::size_t kMaxRemovalNoteBytes = 2'000;

core::Json roles_value(const RoleGrants& roles) {
  // Starts as an object so that empty grants are written as {} and not as null.
  core::Json value = core::Json::object();
  for (const auto& [role, permissions] : roles) value[role] = permissions;
  return value;
}

core::Status check_room_for_another(BooksContext& books) {
  const SqlValue count = TAVORO_TRY(
      query_scalar(books.connection, "SELECT COUNT(*) FROM ext_installs WHERE uninstalled=0"));
  const auto* installed = std::get_if<std::int64_t>(&count);
  if (installed == nullptr) return std::unexpected(core::storage_error());
  // Tested before the new one is added: with 19 installed there is room for the twentieth, with 20
  // the call is refused. Reinstalling a removed extension needs a free place as well, since it is
  // not in the count.
  if (*installed >= kMaxInstalledExtensions)
    return std::unexpected(
        ext_refusal(ExtRefusalCode::ExtCapReached,
                    "These books already have the most features they can hold. Remove one first."));
  return {};
}

// Stores the manifest under its version, then the event with the granted roles and the signer,
// then the audit entry. No enabled event is written, so adding a package does not switch it on.
core::Status record_ext_installed(BooksContext& books, const CheckedPackage& package,
                                  const RoleGrants& roles) {
  const ext::Manifest& manifest = package.manifest;
  TAVORO_TRY(store_ext_version(books, manifest));
  const std::string_view signer = package_signer_name(package.signer);
  TAVORO_TRY(insert_ext_install_event(
      books, {.ext_id = manifest.id,
              .version = manifest.version,
              .action = InstallAction::Installed,
              .decision_id = std::nullopt,
              .detail = {{"roles", roles_value(roles)}, {"signer", signer}},
              .note = std::nullopt}));
  const std::string sha256 = TAVORO_TRY(ext::manifest_sha256(manifest));
  return write_audit_log(books, kAuditExtInstalled,
                         {{"ext", manifest.id},
                          {"version", manifest.version},
                          {"sha256", sha256},
                          {"signer", signer},
                          {"roles", roles_value(roles)}});
}

core::Result<core::Json> summary_of(BooksContext& books, std::string_view ext_id) {
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(books, ext_id));
  // The write has just succeeded, so an absent install is a storage fault and not a wrong id.
  // Removal ends here too, which means a removed extension must still be loadable.
  if (!installed) return std::unexpected(core::storage_error());
  return ext_summary(books, *installed);
}

// The new version must come after the installed one by semantic-version
// precedence.
core::Status check_version_raised(const InstalledExtension& installed,
                                  const ext::Manifest& manifest) {
  const auto from = ext::read_semantic_version(installed.version);
  // The installed version was read from the books, so if it does not parse the database is at
  // fault. The same failure in the new manifest, below, is blamed on the package.
  if (!from) return std::unexpected(core::invalid_database());
  const auto to = ext::read_semantic_version(manifest.version);
  if (!to) return std::unexpected(ext_refusal("Check the version"));
  // Equal precedence is refused along with lower. From 1.4.0, the version 1.4.1 passes, while
  // 1.4.0-rc.1 comes earlier and 1.4.0+b2 ranks the same, because build metadata does not count.
  if (ext::semantic_precedence(*to, *from) != std::strong_ordering::greater)
    return std::unexpected(core::EngineError{
        "VERSION_NOT_BUMPED", "This is not a newer version of the installed feature."});
  return {};
}

// Compares the installed manifest with the new one and returns the class of the change, or refuses
// it. Callers therefore never receive Breaking as a result.
core::Result<ext::ChangeClass> upgrade_change(const InstalledExtension& installed,
                                              const ext::Manifest& manifest) {
  const ext::ManifestDiff diff = ext::diff_manifests(installed.manifest, manifest);
  if (const ext::Finding* error = ext::first_error(diff.findings)) {
    const std::string_view code = error->code();
    // Two codes reach the caller unchanged so that it can tell these cases apart; any other error
    // is reported as MANIFEST_BREAKING, still with the finding's own message.
    const bool own_code = code == "FIELD_KEY_REUSED" || code == "REQUIRED_FIELD_ADDED";
    return std::unexpected(
        core::EngineError{std::string(own_code ? code : "MANIFEST_BREAKING"), error->message});
  }
  // A change can be classed as breaking without any finding being an error, so the class is tested
  // separately.
  if (diff.change_class == ext::ChangeClass::Breaking)
    return std::unexpected(core::EngineError{"MANIFEST_BREAKING",
                                             "This update would break the records already kept."});
  return diff.change_class;
}

core::Result<std::optional<std::string>> latest_activation_decision(BooksContext& books,
                                                                    std::string_view ext_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT decision_id FROM ext_install_events WHERE ext_id=? AND action='enabled' ORDER BY "
      "hlc DESC,id DESC LIMIT 1",
      {std::string(ext_id)}));
  if (!row) return std::optional<std::string>();
  return row_text(*row, "decision_id");
}

// The records made under the earlier version get the derived rows the new one
// asks for (an index a field gained, the first state of a list that gained
// steps) and the claims of the fields it made unique.
core::Status rebuild_ext_records(BooksContext& books, std::string_view ext_id) {
  // Runs before the loop, so if the claims fail no derived row has been rebuilt yet.
  TAVORO_TRY(claim_ext_unique_values(books, ext_id));
  // Collects all ids before the first rebuild, so no query on the records is still open while the
  // loop writes.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT id FROM xr_records WHERE ext_id=?", {std::string(ext_id)}));
  for (const RowMap& row : rows) {
    const std::string id = TAVORO_TRY(row_string(row, "id"));
    TAVORO_TRY(rebuild_xr_derived(books, id));
  }
  return {};
}

// Writes the upgrade as events, with two courses for an extension that is on. A Reactivation
// change switches it off and leaves it to be activated again; any other change keeps it on by
// adding a second event for the new version.
core::Status record_ext_upgraded(BooksContext& books, const InstalledExtension& installed,
                                 const ext::Manifest& manifest, ext::ChangeClass change,
                                 const RoleGrants& roles) {
  TAVORO_TRY(store_ext_version(books, manifest));
  if (change == ext::ChangeClass::Reactivation)
    TAVORO_TRY(switch_off_extension(books, installed, "upgraded"));
  TAVORO_TRY(insert_ext_install_event(
      books, {.ext_id = manifest.id,
              .version = manifest.version,
              .action = InstallAction::Upgraded,
              .decision_id = std::nullopt,
              .detail = {{"roles", roles_value(roles)}, {"change", ext::change_class_word(change)}},
              .note = std::nullopt}));
  // An extension that was off gets no enabled event, so an update cannot switch it on.
  if (change != ext::ChangeClass::Reactivation && installed.enabled) {
    // A change that alters nothing the activation approved carries it over.
    const std::optional<std::string> decision =
        TAVORO_TRY(latest_activation_decision(books, manifest.id));
    const std::optional<std::string> hash = TAVORO_TRY(current_binding_hash(books, manifest.id));
    // Written after the upgraded event and naming the new version, with the earlier decision and
    // the current binding hash. The carried mark sets it apart from an activation someone
    // approved. It also raises the count that goes into the next activation fingerprint.
    TAVORO_TRY(insert_ext_install_event(
        books,
        {.ext_id = manifest.id,
         .version = manifest.version,
         .action = InstallAction::Enabled,
         .decision_id = decision,
         .detail = {{"bindingHash", hash ? core::Json(*hash) : core::Json()}, {"carried", true}},
         .note = std::nullopt}));
  }
  return write_audit_log(
      books, kAuditExtUpgraded,
      {{"ext", manifest.id}, {"from", installed.version}, {"to", manifest.version}});
}

// Refuses removal while another installed extension lists this one among its required blocks. The
// first one found is named in the error.
core::Status check_no_dependents(BooksContext& books, const InstalledExtension& installed) {
  const std::vector<InstalledExtension> all = TAVORO_TRY(list_installed_extensions(books));
  for (const InstalledExtension& other : all) {
    // Only removed extensions are passed over. One that is merely switched off still blocks the
    // removal, because it could be switched on again later.
    if (other.ext_id == installed.ext_id || other.uninstalled) continue;
    const auto& blocks = other.manifest.requires_blocks.blocks;
    if (std::ranges::find(blocks, installed.ext_id) != blocks.end())
      return std::unexpected(core::module_dependency(installed.manifest.name, other.manifest.name));
  }
  return {};
}

// What installing and upgrading both read first: the package text and the role
// grants, the caller's right to manage extensions, the feature switched on, and
// the package fit to install.
struct PackageCall {
  CheckedPackage package;
  // Empty is different from an empty set of grants: it lets ext_upgrade keep the roles already
  // installed.
  std::optional<RoleGrants> given;
};

core::Result<PackageCall> read_package_call(BooksContext& books, std::span<const core::Json> args,
                                            const ExtBookCalls& calls) {
  const std::string text = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  std::optional<RoleGrants> given = TAVORO_TRY(read_role_grants(argument_at(args, 1)));
  // The right to manage and the feature switch are tested before the package is read, so a caller
  // without the right gets that refusal and not details about the package.
  TAVORO_TRY(require_ext_manage(books));
  TAVORO_TRY(calls.feature_enabled(books, "extensions"));
  CheckedPackage package = TAVORO_TRY(read_package(books, text, calls.books_today));
  return PackageCall{.package = std::move(package), .given = std::move(given)};
}

}  // namespace

core::Result<core::Json> ext_install(BooksContext& books, std::span<const core::Json> args,
                                     const ExtBookCalls& calls) {
  const PackageCall call = TAVORO_TRY(read_package_call(books, args, calls));
  const CheckedPackage& package = call.package;
  const std::optional<RoleGrants>& given = call.given;
  const ext::Manifest& manifest = package.manifest;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // Asked a second time because read_package_call checked it before the write opened, and the
    // setting may have changed in between.
    TAVORO_TRY(calls.feature_enabled(inner, "extensions"));
    const std::optional<InstalledExtension> existing =
        TAVORO_TRY(load_ext_install(inner, manifest.id));
    // Only a present install is refused. One that was removed may be installed again under the
    // same id.
    if (existing && !existing->uninstalled)
      return std::unexpected(
          core::invalid_input("This feature is already installed. Use the update instead."));
    TAVORO_TRY(check_room_for_another(inner));
    TAVORO_TRY(check_required_blocks(inner, manifest, BlocksFor::Installing, calls));
    // Settles the final grants from the manifest and what the caller gave, and is the last check
    // before anything is stored.
    const RoleGrants roles = TAVORO_TRY(check_install_roles(manifest, given));
    return record_ext_installed(inner, package, roles);
  }));
  return summary_of(books, manifest.id);
}

// Brings an installed extension to a newer version, whether it is on or off. The checks, the
// events and the rebuilding of records share one write, so a record that cannot be rebuilt fails
// the whole upgrade.
core::Result<core::Json> ext_upgrade(BooksContext& books, std::span<const core::Json> args,
                                     const ExtBookCalls& calls) {
  const PackageCall call = TAVORO_TRY(read_package_call(books, args, calls));
  const CheckedPackage& package = call.package;
  const std::optional<RoleGrants>& given = call.given;
  const ext::Manifest& manifest = package.manifest;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(calls.feature_enabled(inner, "extensions"));
    const InstalledExtension installed = TAVORO_TRY(require_installed(inner, manifest.id));
    // Goes first because it is cheap and gives the clearer message: sending the same package again
    // is reported as not newer, without comparing the manifests.
    TAVORO_TRY(check_version_raised(installed, manifest));
    const ext::ChangeClass change = TAVORO_TRY(upgrade_change(installed, manifest));
    TAVORO_TRY(check_required_blocks(inner, manifest, BlocksFor::Installing, calls));
    RoleGrants roles;
    // Grants are settled anew when the caller sent some or when the change calls for a new
    // activation, even if none were sent. Otherwise the installed roles carry over untouched.
    if (given || change == ext::ChangeClass::Reactivation) {
      roles = TAVORO_TRY(check_install_roles(manifest, given));
    } else {
      roles = installed.roles;
    }
    TAVORO_TRY(record_ext_upgraded(inner, installed, manifest, change, roles));
    // Has to follow the recording of the upgrade: the rebuild receives only the extension's id, so
    // the new version must already be the stored one.
    return rebuild_ext_records(inner, manifest.id);
  }));
  return summary_of(books, manifest.id);
}

// Removes an extension by appending an event; no record is deleted in this function. A reason is
// required and goes into both the event and the audit entry.
core::Result<core::Json> ext_uninstall(BooksContext& books, std::span<const core::Json> args) {
  const std::string ext_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string note = TAVORO_TRY(require_text_value(argument_at(args, 1)));
  TAVORO_TRY(require_ext_manage(books));
  // A note of blanks alone counts as no reason. The text is stored as sent, without trimming.
  if (core::trim_ascii_blanks(note).empty())
    return std::unexpected(core::invalid_input("Add a note saying why it is removed"));
  TAVORO_TRY(core::check_text_length(note.size(), kMaxRemovalNoteBytes));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const InstalledExtension installed = TAVORO_TRY(require_installed(inner, ext_id));
    // Comes before switching off, so a refused removal has not yet touched the running extension.
    TAVORO_TRY(check_no_dependents(inner, installed));
    // Called whether or not the extension is on, and before the uninstalled event, so what being
    // on set up is retired while the extension still counts as installed.
    TAVORO_TRY(switch_off_extension(inner, installed, "uninstalled"));
    TAVORO_TRY(insert_ext_install_event(inner, {.ext_id = installed.ext_id,
                                                .version = installed.version,
                                                .action = InstallAction::Uninstalled,
                                                .decision_id = std::nullopt,
                                                .detail = core::Json::object(),
                                                .note = note}));
    return write_audit_log(
        inner, kAuditExtUninstalled,
        {{"ext", installed.ext_id}, {"version", installed.version}, {"note", note}});
  }));
  return summary_of(books, ext_id);
}

}  // namespace tavoro::db

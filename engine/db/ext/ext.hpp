// Installed extensions: the manifests and install history kept in the book, the
// install state replayed from it, who may use an extension's lists, and what
// the module switches ask of extensions. Also the methods the session's API key
// may call, which the host sets.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/modules.hpp"
#include "ext/finding.hpp"
#include "ext/golden_test.hpp"
#include "ext/manifest.hpp"
#include "ext/operation_catalogue.hpp"

namespace tavoro::db {

// The API key session state of an open book.
struct ApiKeySession {
  // The methods the acting API key may call; absent: the key is not narrowed.
  std::optional<std::vector<std::string>> api_key_methods;
};

inline void set_api_key_methods(BooksContext& books,
                                std::optional<std::vector<std::string>> methods) {
  books.state<ApiKeySession>().api_key_methods = std::move(methods);
}

// The methods the acting API key may call; null when it is not narrowed.
inline const std::vector<std::string>* api_key_methods(const BooksContext& books) {
  const ApiKeySession* session = books.find_state<ApiKeySession>();
  return session && session->api_key_methods ? &*session->api_key_methods : nullptr;
}

// One extension's install state joined with the manifest of its version.
struct InstalledExtension {
  std::string ext_id;
  std::string version;
  bool enabled = false;
  std::optional<std::string> activated_hash;
  std::map<std::string, std::vector<std::string>> roles;  // role name -> permission ids
  bool uninstalled = false;
  ext::Manifest manifest;
  std::string sha256;
};

// The extension's install state, or none when it was never installed. An
// uninstalled extension is found like any other. A stored manifest that no
// longer reads, or whose hash no longer matches, is STORAGE_ERROR.
core::Result<std::optional<InstalledExtension>> load_ext_install(BooksContext& ctx,
                                                                 std::string_view ext_id);

// Every installed extension in extension-id order, uninstalled ones included.
core::Result<std::vector<InstalledExtension>> list_installed_extensions(BooksContext& ctx);

// The extension id of a record type name: the text before its last ".", when
// that starts with "x.", is at least 3 bytes and the local name is not empty.
std::optional<std::string> ext_id_of_type(std::string_view record_type);

// Keeps the manifest version (id, version) once: the same hash again does
// nothing, another hash is VERSION_NOT_BUMPED. Runs inside the caller's write.
core::Status store_ext_version(BooksContext& ctx, const ext::Manifest& manifest);

enum class InstallAction { Installed, Upgraded, Enabled, Disabled, Uninstalled, Paused, Resumed };

struct InstallEvent {
  std::string ext_id;
  std::string version;
  InstallAction action = InstallAction::Installed;
  std::optional<std::string> decision_id;
  core::Json detail = core::Json::object();
  std::optional<std::string> note;
};

// Appends one install event (new id, acting member, clock stamp) and rebuilds
// the extension's install state. Runs inside the caller's write.
core::Status insert_ext_install_event(BooksContext& ctx, const InstallEvent& event);

// Replays the extension's install events in (hlc, id) order into its
// ext_installs row, or deletes the row when no `installed` event exists.
core::Status rebuild_ext_install(BooksContext& ctx, std::string_view ext_id);

// List access: may the acting principal run `method` on a list of the extension
// that demands `perm`? The device owner always may.
bool ext_access_allowed(const BooksContext& ctx, const InstalledExtension& installed,
                        std::string_view method, std::string_view perm);

// ext_access_allowed, its no as NO_PERMISSION "Your role cannot do this with
// this list. Ask the owner to give your role access.".
core::Status require_ext_access(const BooksContext& ctx, const InstalledExtension& installed,
                                std::string_view method, std::string_view perm);

// The grant check of API keys and extension parts; members always pass. A key
// never gets a method through ext.use, nor one without a registry permission
// other than listAccounts.
core::Status check_key_permission(const core::ActorVia& via,
                                  std::span<const std::string> permissions, std::string_view method,
                                  std::string_view perm);

// Passes when the extension is installed, switched on and its required blocks
// are on (built-in blocks as `modules` has them); else MODULE_OFF naming it, or
// the block that is off.
core::Status extension_feature_enabled(BooksContext& ctx, std::string_view feature_id,
                                       const ModuleSwitchState& modules);

// Installed extensions that are switched on and not uninstalled, with the
// feature ids their packages require.
core::Result<std::vector<SwitchedOnExtension>> switched_on_extensions(BooksContext& ctx);

// A record type of an installed extension, with what its manifest says of it
// that callers outside the extension layer ask about.
struct ExtRecordType {
  std::string extension_id;
  std::string name;
  bool exported = false;  // the manifest declares an export of the type
  std::string view_permission;
  std::string edit_permission;
};

// The installed extension's record type of that name, whatever its enabled or
// uninstalled flags; else NOT_FOUND "That list is not installed in these books.".
core::Result<ExtRecordType> load_ext_for_type(BooksContext& ctx, std::string_view record_type);

// Passes when the acting principal may view the type's list through `method`,
// else NO_PERMISSION as require_ext_access.
core::Status require_ext_access(BooksContext& ctx, const ExtRecordType& type,
                                std::string_view method);

// The extension layer's own refusals, in their fixed order; returned from a
// method as an engine error whose code is the refusal's name.
enum class ExtRefusalCode : std::uint8_t {
  PackageUnsigned,
  PackageInvalid,
  PackageExpired,
  ExtCapReached,
  TransitionRefused,
  BudgetExceeded,
  ActivatorRevoked,
  BindingChanged,
  MembershipStale,
  CatalogueBreak,
  EngineTooOld,
  UndoPastPivot,
  UndoBlocked,
  RunPaused,
  ConditionUnreadable,
  InjectedError,
};

std::string_view ext_refusal_code(ExtRefusalCode code);
core::EngineError ext_refusal(ExtRefusalCode code, std::string_view message);
core::EngineError ext_refusal(std::string_view package_invalid_message);

// The keys packages are trusted under, which the host sets when it opens the
// books; the desktop host trusts none, so every package there is unsigned.
struct PackageTrust {
  std::vector<std::array<std::uint8_t, 32>> maker_keys;    // Ed25519 public keys
  std::vector<std::array<std::uint8_t, 32>> factory_keys;  // Ed25519 public keys
  std::optional<std::string> factory_org;
};

inline void set_package_trust(BooksContext& books, PackageTrust trust) {
  books.state<PackageTrust>() = std::move(trust);
}

// The trust a host keeps as a setting, written {makerKeys, factoryKeys,
// factoryOrg}: keys as 64 hexadecimal characters, the organisation a text or
// null; a member left out is empty. Anything else the standard invalid-input
// message.
core::Result<PackageTrust> read_package_trust(const core::Json& value);

// A package's JSON text read with the engine's reader (nesting capped as for
// every JSON text): larger than 1 MiB PACKAGE_INVALID "This package is too
// large.", unreadable or too deep PACKAGE_INVALID "This package could not be
// read.".
core::Result<core::Json> read_package_value(std::string_view text);

enum class PackageSigner { Maker, Factory };

// The book's today in its own zone; the books above answer it.
using BooksTodayRead = core::Result<std::string> (*)(BooksContext& books);

// Who signed the package, checked against the trusted keys: the provenance's
// hash must still cover the package and its signature verify; a factory
// package must be for this business and not past its expiry on the book's
// today. Else a refusal.
core::Result<PackageSigner> verify_package_signature(BooksContext& books, const core::Json& package,
                                                     BooksTodayRead books_today);

// "morvanta" for the maker, "factory" for the factory.
std::string_view package_signer_name(PackageSigner signer);

// The built-in catalogue with the engine's modules as its blocks.
core::Result<ext::Capabilities> load_ext_catalogue();

// A package's manifest judged as inspection and install judge it: the
// manifest member written back as text (null when absent), its tests (none
// when they cannot be read) and validation's findings and manifest.
struct ManifestJudgement {
  std::string manifest_text;
  std::vector<ext::GoldenTest> tests;
  bool tests_unreadable = false;
  std::vector<ext::Finding> findings;
  std::optional<ext::Manifest> manifest;
};
core::Result<ManifestJudgement> judge_package_manifest(const core::Json& package,
                                                       const ext::Capabilities& catalogue,
                                                       bool signed_by_maker);

// The engine error a finding refuses with: its code and its message.
core::EngineError finding_error(const ext::Finding& finding);

struct CheckedPackage {
  ext::Manifest manifest;
  std::vector<ext::GoldenTest> tests;
  PackageSigner signer = PackageSigner::Maker;
  ext::Capabilities catalogue;
};

// A package fit to install: readable, a block package, its tests readable,
// signed by a trusted key and its manifest without an error finding; else
// the first refusal.
core::Result<CheckedPackage> read_package(BooksContext& books, std::string_view text,
                                          BooksTodayRead books_today);

// What the package methods ask of the books above: the module switches
// (MODULE_OFF naming the feature, or what it needs, that is off) and the
// book's today in its own zone.
struct ExtBookCalls {
  core::Status (*feature_enabled)(BooksContext& books, std::string_view feature_id) = nullptr;
  BooksTodayRead books_today = nullptr;
};

// Why a manifest version arriving from another device cannot be kept here
// (it does not read or validate, names another id or version, or does not
// hash to its sha256), or none when it can.
std::optional<std::string> synced_manifest_refusal(std::string_view ext_id,
                                                   std::string_view version,
                                                   std::string_view manifest_json,
                                                   std::string_view sha256);

// The add sheet of a package text; problems of the package are answers in
// its `refusal`, only a failure of the book or the engine is an error.
core::Result<core::Json> inspect_package(BooksContext& books, std::string_view text,
                                         const ExtBookCalls& calls);

// The package bodies the entry binds with the books' calls, each over its
// method's arguments.
core::Result<core::Json> ext_inspect(BooksContext& books, std::span<const core::Json> args,
                                     const ExtBookCalls& calls);
core::Result<core::Json> ext_install(BooksContext& books, std::span<const core::Json> args,
                                     const ExtBookCalls& calls);
core::Result<core::Json> ext_bind(BooksContext& books, std::span<const core::Json> args);
core::Result<core::Json> ext_set_enabled(BooksContext& books, std::span<const core::Json> args,
                                         const ExtBookCalls& calls);
core::Result<core::Json> ext_upgrade(BooksContext& books, std::span<const core::Json> args,
                                     const ExtBookCalls& calls);
core::Result<core::Json> ext_uninstall(BooksContext& books, std::span<const core::Json> args);

// The reply of every setup method and each element of extList.
core::Result<core::Json> ext_summary(BooksContext& books, const InstalledExtension& installed);

// The approval of switching an extension on: its describe and apply pair for
// the kind "extension_activation".
void register_extension_activation_hook();

// The bodies of the extension methods the domain serves itself: extList and
// extManifest.
std::span<const BindingTable> ext_bindings();

}  // namespace tavoro::db

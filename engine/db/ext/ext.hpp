// Installed extensions: the manifests and install history kept in the book, the
// install state replayed from it, who may use an extension's lists, and what
// the module switches ask of extensions. Also the methods the session's API key
// may call, which the host sets, and the rows a plan's step created
// (plan_step_rows.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/modules.hpp"
#include "db/base/store.hpp"
#include "db/ext/plan_step_rows.hpp"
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

// The workflows of the extension a person has paused, replayed from its
// paused and resumed install events.
core::Result<std::set<std::string>> load_pause_state(BooksContext& books, std::string_view ext_id);

// List access: may the acting principal run `method` on a list of the extension
// that demands `perm`? The device owner always may.
bool ext_access_allowed(const BooksContext& ctx, const InstalledExtension& installed,
                        std::string_view method, std::string_view perm);

// The same answer for the given principal (none: the device owner), whoever is
// signed in on the books.
bool actor_ext_access_allowed(const std::optional<core::Actor>& actor,
                              const InstalledExtension& installed, std::string_view method,
                              std::string_view perm);

// The extensions' own refusals of a member: a list their role may not use, and
// setting features up without ext.manage. Both NO_PERMISSION.
core::EngineError ext_list_refusal();
core::EngineError ext_manage_refusal();

// ext_access_allowed, its no as ext_list_refusal.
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

// A list of an installed extension: the extension with the record type its
// manifest declares under that name, whatever its enabled or uninstalled flags.
struct XrList {
  InstalledExtension installed;
  ext::RecordType type;
};

// The list of a record type name; else NOT_FOUND "That list is not installed
// in these books.".
core::Result<XrList> load_ext_list(BooksContext& ctx, std::string_view record_type);

// ---- extension records ---------------------------------------------------------

// One stored record as the record tables hold it, with its derived state.
struct XrRecordRow {
  std::string id;
  std::string ext_id;
  std::string type;
  std::optional<std::string> number;
  core::Json input = core::Json::object();         // field key -> stored value
  std::map<std::string, std::string> input_clock;  // field key -> clock stamp
  core::Dims dims;
  std::string created_by_id;
  std::string created_by_name;
  std::string created_at;
  bool discarded = false;                  // the column
  std::optional<std::string> state;        // from xr_derived
  core::Json data = core::Json::object();  // xr_derived's data, empty without a row
};

// The columns read_record_row reads: a record joined with its derived row. A
// caller adds its own WHERE and ORDER BY ("r." for the record's columns).
inline constexpr std::string_view kXrRecordSelect =
    "SELECT r.*,d.state AS d_state,COALESCE(d.data_json,'{}') AS d_data FROM xr_records r "
    "LEFT JOIN xr_derived d ON d.record_id=r.id";

// One row of kXrRecordSelect; a missing or mistyped column, unreadable JSON or
// a bad dimension id is STORAGE_ERROR (the identifier error for a dimension).
core::Result<XrRecordRow> read_record_row(const RowMap& row);

// The record, or none.
core::Result<std::optional<XrRecordRow>> load_xr_record(BooksContext& ctx, std::string_view id);

// The record after the identifier check; none is NOT_FOUND "Record not found".
core::Result<XrRecordRow> get_xr_record(BooksContext& ctx, std::string_view id);

// Discarded by its column or by an applied `discard` transition.
bool xr_record_discarded(const XrRecordRow& row);

// Recomputes the record's derived state, index, lines and links from its input
// and its standing history. A record whose list cannot be loaded keeps a null
// state and no index, line or link rows. Runs inside the caller's write.
core::Status rebuild_xr_derived(BooksContext& ctx, std::string_view id);

// The xr_index column and value of one field value: text goes in v_text, a
// number in v_num; none when the value is not indexed.
struct XrIndexValue {
  bool numeric = false;
  std::string text;
  std::int64_t number = 0;
};
std::optional<XrIndexValue> xr_index_value(ext::FieldType type, const core::Json& value);

core::Status insert_xr_link(BooksContext& ctx, std::string_view record_id, std::string_view field,
                            std::string_view target_kind, std::string_view target_id);

// A record as the record methods reply with it: amounts as decimal text and
// identity details masked.
struct XrRecord {
  std::string id;
  std::string type;
  std::optional<std::string> number;
  std::optional<std::string> state;
  core::Json fields = core::Json::object();
  core::Dims dims;
  std::string created_by_id;
  std::string created_by_name;
  std::string created_at;
  bool discarded = false;
  bool auto_approved = false;
};

XrRecord build_xr_record_view(const ext::RecordType& type, const XrRecordRow& row);

// The shown form of one stored value of a field (money and quantities as
// decimal text, lines by their sub-fields), before masking.
core::Json xr_display_value(const ext::Field& field, const core::Json& stored);

// The record, after the caller's access to view its list, as its reply.
core::Result<XrRecord> read_xr_type_access(BooksContext& ctx, std::string_view id);

// The reply's JSON, fields in their order.
core::Result<core::Json> xr_record_reply(const XrRecord& record);

// A value sent for one field in the form the record store keeps, or
// INVALID_INPUT naming the field. `in_line` is set for the sub-fields of a
// line. Links and attachments must name rows that exist.
core::Result<core::Json> check_xr_field_values(BooksContext& ctx, const ext::Field& field,
                                               const core::Json& value, bool in_line);

// ---- creating and changing records ----------------------------------------------

struct XrCreateInput {
  std::string id;
  std::string type;
  core::Json fields = core::Json::object();
  std::optional<core::Dims> dims;
};

struct XrUpdateInput {
  std::string id;
  core::Json fields = core::Json::object();
  std::optional<core::Dims> dims;
};

// Stored values with the sent ones applied, and the keys whose value changed.
struct XrMergedInput {
  core::Json input = core::Json::object();
  std::vector<std::string> changed;
};

// The extensions module is on, then the extension itself (MODULE_OFF).
core::Status require_ext_on(BooksContext& ctx, std::string_view ext_id);

// Creates the record in one write; the same creator sending the same id for
// the same list again gets the record as it is, anyone else CONFLICT.
core::Result<XrRecord> check_xr_create(BooksContext& ctx, const XrCreateInput& input);

// Changes the record's values and dimensions in one write; nothing is written
// when nothing differs.
core::Result<XrRecord> check_xr_update(BooksContext& ctx, const XrUpdateInput& input);

// The sent fields checked against the list and merged into the stored values.
core::Result<XrMergedInput> check_xr_input(BooksContext& ctx, const ext::RecordType& type,
                                           const core::Json& stored, const core::Json& sent);

// The record's dimensions after the sent ones, checked against the list's
// modes and the dimensions the book holds.
core::Result<core::Dims> check_xr_dims(BooksContext& ctx, const ext::RecordType& type,
                                       const std::optional<core::Dims>& sent,
                                       const core::Dims& stored);

// Refuses a unique value another live record holds; write_xr_unique brings the
// record's claims in line with its input. Both run inside the write.
core::Status check_xr_unique(BooksContext& ctx, const XrList& list, std::string_view record_id,
                             const core::Json& input);
core::Status write_xr_unique(BooksContext& ctx, const XrList& list, std::string_view record_id,
                             const core::Json& input);

// The unique claims of an extension's live records under its installed
// manifest, for an update that made a field unique: every value its records
// already hold is claimed, unless two live records of a list share one, which
// refuses (INVALID_INPUT naming the field and the values). Inside the write.
core::Status claim_ext_unique_values(BooksContext& ctx, std::string_view ext_id);

// The write of a record's change, inside the caller's write, after its checks.
core::Status write_xr_update(BooksContext& ctx, const XrList& list, const XrRecordRow& row,
                             const XrMergedInput& merged, const core::Dims& dims);

// ---- record events -------------------------------------------------------------

enum class XrEventKind { Created, Updated, Transitioned };

// What happened to one record: its changed keys, or its new state.
struct XrRecordEvent {
  XrEventKind kind = XrEventKind::Created;
  std::string record_id;
  std::string type;
  std::vector<std::string> subject;
};

// Who starts the workflow runs that record events trigger. The workflow runs
// stand above the records, so they set it on the books; with none set a
// record event starts nothing.
struct XrTriggerRunStarter {
  core::Status (*start)(BooksContext& ctx, const XrRecordEvent& event) = nullptr;
};

// ---- steps, submission and discarding -------------------------------------------

// Why a step is taken: a person's note, the approval decision or the workflow
// run behind it.
struct XrTransitionCause {
  std::optional<std::string> note;
  std::optional<std::string> decision_id;
  std::optional<std::string> run_id;
};

struct XrTransitionInput {
  std::string id;
  std::string action;
  std::optional<std::string> note;
};

// Appends the step to the record's history in one write claimed on the record
// (a note over 2,000 bytes is refused first); a record that is discarded or not
// in one of the step's `from` states is TRANSITION_REFUSED.
core::Status transition_xr_record(BooksContext& ctx, std::string_view id,
                                  const ext::Transition& transition,
                                  const XrTransitionCause& cause);

// Where the list's submit step leads; none without approval settings, states or
// that step.
std::optional<std::string> xr_submit_state(const ext::RecordType& type);

// Sends the record for approval in one write: through `handed` (a person's step
// into the submit state) or the first step a person may take there, then to
// the approval policy of its list.
core::Result<XrRecord> submit_xr_record(BooksContext& ctx, const XrList& list,
                                        const XrRecordRow& row, const ext::Transition* handed);
core::Result<XrRecord> submit_xr_by_id(BooksContext& ctx, std::string_view id);

// A person's step on a record, as xrTransition takes it.
core::Result<XrRecord> check_xr_person_transition(BooksContext& ctx,
                                                  const XrTransitionInput& input);

// Discards the record through its list's `discard` step when it has one, else
// by marking it; its unique values are freed and its pending approval
// withdrawn. A discarded record is answered as it is.
core::Result<XrRecord> check_xr_discard(BooksContext& ctx, std::string_view id,
                                        const std::optional<std::string>& note);

// ---- rows from other devices ---------------------------------------------------

// None when a manifest version another device installed may go in: it reads,
// names its own id and version, hashes to the stored hash and validates here;
// else the reason it is kept out.
core::Result<std::optional<std::string>> check_synced_ext_version(std::string_view ext_id,
                                                                  std::string_view version,
                                                                  std::string_view manifest_text,
                                                                  std::string_view sha256);

// After another device's changes of a record arrived: its unique claims as its
// input now holds them, then its derived rows.
core::Status refresh_synced_xr_record(BooksContext& ctx, std::string_view record_id);

// None when another device's edit of a record's details may be merged: each
// detail the edit brings (with the clock value it arrives with) was edited in
// a state the record's list lets a person edit in, or is a system detail;
// else the reason, after the extension id. A record or list not held here
// leaves nothing to check.
core::Result<std::optional<std::string>> check_synced_xr_edit(
    BooksContext& ctx, std::string_view record_id,
    const std::map<std::string, std::string>& edited);

// Told of each record that a repair renamed: its id, the value before and after.
using XrRenamedValue = std::function<core::Status(std::string_view record_id,
                                                  std::string_view before, std::string_view after)>;

// After a set from another device: a unique value that two devices gave to
// different live records of a list stays with the record of smaller id; each
// other record takes the value cut to leave room for "-" and 8 characters of
// its id's stable_id. Their claims and derived rows follow. Runs inside the
// caller's write.
core::Status repair_synced_xr_unique(BooksContext& ctx, const XrRenamedValue& renamed);

// None when a step another device took is one the record's list declares,
// leading where the list says, and taken as that step is taken here: a step
// of an automatic task names a run of the record's extension, an approvals
// step the decision that took it; else the reason, after the extension id.
core::Result<std::optional<std::string>> check_synced_xr_transition(
    BooksContext& ctx, std::string_view record_id, std::string_view action,
    std::string_view to_state, std::optional<std::string_view> decision_id,
    std::optional<std::string_view> run_id);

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

// ---- reading extension records ---------------------------------------------------

// xrList: a page of one list's records, newest first, with filters on the
// state, the number or indexed details.
BindingTable xr_list_bindings();
// xrLinked: the records of every list that link to one document or record.
BindingTable xr_linked_bindings();
// xrRevealField: one masked detail in full, audited before it is handed out.
BindingTable xr_reveal_bindings();

// What a report needs from above the extension layer: the books' today, and
// whether a built-in module is switched on (false for MODULE_OFF; a failure to
// read the switches is an error).
struct XrReportReads {
  std::function<core::Result<std::string>()> today;
  std::function<core::Result<bool>(std::string_view module)> module_on;
};

// The body of xrReport over its one argument: sums or counts of a list's kept
// records by group and by month, from the report its manifest declares.
core::Result<core::Json> run_xr_report(BooksContext& ctx, const core::Json& argument,
                                       const XrReportReads& reads);

// The bodies of the extension methods the domain serves itself: extList,
// extManifest, the record methods and the record reads.
std::span<const BindingTable> ext_bindings();

}  // namespace tavoro::db

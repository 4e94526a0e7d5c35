// The steps the setup methods share: the right to set up features, the role
// grants and required blocks of a package, the values bound to an extension,
// and switching an extension off. Inside the extensions domain only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ext/ext.hpp"
#include "ext/package/binding_check.hpp"

namespace tavoro::db {

using RoleGrants = std::map<std::string, std::vector<std::string>>;

// Passes for the device owner and a member holding ext.manage; else
// NO_PERMISSION.
core::Status require_ext_manage(const BooksContext& books);

// An object of role name to a list of texts, null for none; anything else
// the standard invalid-input message.
core::Result<std::optional<RoleGrants>> read_role_grants(const core::Json& argument);

// The given grants, or the manifest's role defaults, each role named and
// granting only "*" or the block's own permissions.
core::Result<RoleGrants> check_install_roles(const ext::Manifest& manifest,
                                             const std::optional<RoleGrants>& given);

enum class BlocksFor { Installing, Enabling };

// Each required extension installed (and on, when enabling); each other
// block one of the engine's modules (and switched on, when enabling).
core::Status check_required_blocks(BooksContext& books, const ext::Manifest& manifest,
                                   BlocksFor purpose, const ExtBookCalls& calls);

// An optional "-", 1 to 15 digits and at most 2 decimals, within 2^53 - 1
// minor units either way; none for any other text.
std::optional<std::int64_t> read_money_text(std::string_view text);

// The installed extension, not uninstalled; else NOT_FOUND "This feature is
// not installed".
core::Result<InstalledExtension> require_installed(BooksContext& books, std::string_view ext_id);

// The lowercase hex SHA-256 of the settings' canonical JSON.
core::Result<std::string> binding_hash_of(const core::Json& settings);
// The hash the extension's bound settings carry; none before any binding.
core::Result<std::optional<std::string>> current_binding_hash(BooksContext& books,
                                                              std::string_view ext_id);
// The extension's bound values by setting id.
core::Result<ext::SlotBindings> load_ext_bindings(BooksContext& books, std::string_view ext_id);

// The slot and grant check of activating the extension as bound, by the
// acting person: SLOT_UNBOUND or PERMISSION_GAP with the finding's message.
core::Status check_activation_binding(const BooksContext& books, const ext::Manifest& manifest,
                                      const ext::Capabilities& catalogue,
                                      const ext::SlotBindings& bindings);

// Retires the extension's policy templates, withdraws the open submissions of
// its lists and its activation, records `disabled` when it is on, and audits
// ext.disabled with the action that switched it off. Inside the caller's write.
core::Status switch_off_extension(BooksContext& books, const InstalledExtension& installed,
                                  std::string_view action);

// stable_id of "policy-template|<ext>|<type>".
std::string policy_template_id(std::string_view ext_id, std::string_view record_type);

}  // namespace tavoro::db

// An installed extension as the setup methods and extList answer it: its
// install state, whether its binding changed since it was switched on, the
// activation still waiting for an OK, and what the caller may do with its lists.
#include <nlohmann/json.hpp>

#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"
#include "db/ext/install/install_steps.hpp"

namespace tavoro::db {
namespace {

core::Json optional_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

core::Result<core::Json> waiting_activation(BooksContext& books, std::string_view ext_id) {
  const ApprovalState state =
      TAVORO_TRY(load_approval_state(books, "extension_activation", ext_id));
  if (state.status != ApprovalStatus::PendingApproval) return core::Json();
  return serialize_approval_state(state);
}

}  // namespace

core::Result<core::Json> ext_summary(BooksContext& books, const InstalledExtension& installed) {
  const std::optional<std::string> binding =
      TAVORO_TRY(current_binding_hash(books, installed.ext_id));
  const core::Json manifest = ext::manifest_to_value(installed.manifest);
  core::Json records = core::Json::array();
  for (const ext::RecordType& type : installed.manifest.records) {
    records.push_back(core::Json{
        {"type", type.type},
        {"one", type.label.one},
        {"many", type.label.many},
        {"canView", ext_access_allowed(books, installed, "extList", type.permissions.view)},
        {"canEdit", ext_access_allowed(books, installed, "extList", type.permissions.edit)}});
  }
  // A record edit made outside an editable state is kept as "<id> : ...", the
  // other refusals as "<id>: ...".
  const SqlValue quarantined = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT COUNT(*) FROM ext_quarantine WHERE substr(reason,1,?)=? OR substr(reason,1,?)=?",
      {static_cast<std::int64_t>(installed.ext_id.size() + 2), installed.ext_id + ": ",
       static_cast<std::int64_t>(installed.ext_id.size() + 3), installed.ext_id + " : "}));
  core::Json activation = TAVORO_TRY(waiting_activation(books, installed.ext_id));
  core::Json summary = core::Json::object();
  summary["id"] = installed.ext_id;
  summary["version"] = installed.version;
  summary["name"] = installed.manifest.name;
  summary["summary"] = installed.manifest.summary;
  summary["place"] = manifest["place"];
  summary["enabled"] = installed.enabled;
  summary["uninstalled"] = installed.uninstalled;
  summary["bindingHash"] = optional_json(binding);
  summary["activatedHash"] = optional_json(installed.activated_hash);
  summary["bindingChanged"] =
      installed.activated_hash.has_value() && binding != installed.activated_hash;
  summary["activation"] = std::move(activation);
  summary["records"] = std::move(records);
  summary["roles"] = installed.roles;
  summary["quarantined"] = std::get<std::int64_t>(quarantined);
  return summary;
}

}  // namespace tavoro::db

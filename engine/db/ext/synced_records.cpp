// What this device checks of extension rows another device sends before they
// go in: a manifest must read, hash to what was stored with it and validate
// here; a record step must be one the record's list declares, and an edit of
// its details made in a state its list lets a person edit in. And the record
// rows rebuilt after they arrived, as a local write rebuilds them.
#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/ext/ext.hpp"
#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/manifest_hash.hpp"
#include "ext/validate/validate.hpp"

namespace tavoro::db {
namespace {

bool manifest_validates_here(std::string_view manifest_text, const ext::Capabilities& catalogue) {
  // A block signed by the maker may use its reserved names; the signer is
  // checked where the block was installed, so its names are let through here.
  const ext::ValidationResult result = ext::validate_manifest(
      {.text = manifest_text, .tests = std::nullopt}, catalogue,
      {.stage_cap = ext::kMaxFindingsPerStage, .allow_reserved_names = true});
  return result.manifest &&
         std::ranges::none_of(result.findings, [](const ext::Finding& f) { return !f.warning; });
}

core::Result<bool> synced_run_of(BooksContext& ctx, std::string_view run_id,
                                 const std::string& ext_id) {
  const std::optional<RowMap> run =
      TAVORO_TRY(query_first_row(ctx.connection, "SELECT 1 FROM ext_runs WHERE id=? AND ext_id=?",
                                 {std::string(run_id), ext_id}));
  return run.has_value();
}

// The decision that takes an approvals step: an approval of the record's own
// submission with the step's outcome (a rejection for a step with a note),
// or, under "auto:", a submission no policy covered.
core::Result<bool> synced_decision_of(BooksContext& ctx, std::string_view decision_id,
                                      const XrRecordRow& record, bool rejects) {
  constexpr std::string_view kAuto = "auto:";
  std::optional<RowMap> found;
  if (decision_id.starts_with(kAuto)) {
    found = TAVORO_TRY(query_first_row(
        ctx.connection,
        "SELECT 1 FROM approval_submissions WHERE doc_kind=? AND doc_id=? AND submission_id=? "
        "AND policy_json='null'",
        {record.type, record.id, std::string(decision_id.substr(kAuto.size()))}));
  } else {
    found = TAVORO_TRY(query_first_row(
        ctx.connection,
        "SELECT 1 FROM approvals WHERE id=? AND doc_kind=? AND doc_id=? AND status=?",
        {std::string(decision_id), record.type, record.id,
         std::string(rejects ? "rejected" : "approved")}));
  }
  return found.has_value();
}

// A detail's clock value is its stamp, a number and the state the detail was
// edited in, "|" between them: the third part, empty when there is none.
std::string_view edited_in_state(std::string_view clock) {
  for (int part = 0; part < 2; ++part) {
    const std::size_t bar = clock.find('|');
    if (bar == std::string_view::npos) return {};
    clock.remove_prefix(bar + 1);
  }
  return clock.substr(0, clock.find('|'));
}

}  // namespace

core::Result<std::optional<std::string>> check_synced_ext_version(std::string_view ext_id,
                                                                  std::string_view version,
                                                                  std::string_view manifest_text,
                                                                  std::string_view sha256) {
  const auto manifest = ext::read_manifest_text(manifest_text);
  if (!manifest) return std::optional<std::string>("manifest does not read");
  if (manifest->id != ext_id || manifest->version != version)
    return std::optional<std::string>("manifest names another version");
  const std::string hash = TAVORO_TRY(ext::manifest_sha256(*manifest));
  if (hash != sha256) return std::optional<std::string>("manifest does not match its hash");
  const ext::Capabilities catalogue = TAVORO_TRY(load_ext_catalogue());
  if (!manifest_validates_here(manifest_text, catalogue))
    return std::optional<std::string>("manifest does not validate on this device");
  return std::optional<std::string>();
}

core::Result<std::optional<std::string>> check_synced_xr_transition(
    BooksContext& ctx, std::string_view record_id, std::string_view action,
    std::string_view to_state, std::optional<std::string_view> decision_id,
    std::optional<std::string_view> run_id) {
  const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(ctx, record_id));
  if (!row) return std::optional<std::string>("x: transition of an unknown record");
  const auto refused = [&row](std::string_view reason) {
    return std::optional<std::string>(row->ext_id + ": " + std::string(reason));
  };
  auto list = load_ext_list(ctx, row->type);
  if (!list) {
    if (list.error().code != "NOT_FOUND") return std::unexpected(std::move(list).error());
    return refused("list not installed");
  }
  const ext::Transition* transition =
      list->type.states ? ext::find_transition(*list->type.states, action) : nullptr;
  if (transition == nullptr) return refused("step not declared by the list");
  if (transition->to != to_state) return refused("step leads elsewhere than the list declares");
  if (transition->by == ext::TransitionBy::Workflow) {
    if (!run_id) return refused("workflow transition without a run receipt");
    const bool ran = TAVORO_TRY(synced_run_of(ctx, *run_id, row->ext_id));
    if (!ran) return refused("workflow transition without a run receipt");
  } else if (transition->by == ext::TransitionBy::Approvals) {
    if (!decision_id) return refused("approval transition without a decision");
    const bool decided = TAVORO_TRY(synced_decision_of(ctx, *decision_id, *row, transition->note));
    if (!decided) return refused("approval transition without a matching decision");
  }
  return std::optional<std::string>();
}

core::Result<std::optional<std::string>> check_synced_xr_edit(
    BooksContext& ctx, std::string_view record_id,
    const std::map<std::string, std::string>& edited) {
  const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(ctx, record_id));
  if (!row) return std::optional<std::string>();
  auto list = load_ext_list(ctx, row->type);
  if (!list) {
    if (list.error().code != "NOT_FOUND") return std::unexpected(std::move(list).error());
    return std::optional<std::string>();
  }
  const std::optional<ext::States>& states = list->type.states;
  if (!states) return std::optional<std::string>();
  for (const auto& [key, clock] : edited) {
    const auto field = std::ranges::find(list->type.fields, key, &ext::Field::key);
    if (field != list->type.fields.end() && field->system) continue;
    if (std::ranges::find(states->editable_in, edited_in_state(clock)) == states->editable_in.end())
      return std::optional<std::string>(row->ext_id + " : edit outside an editable state");
  }
  return std::optional<std::string>();
}

core::Status refresh_synced_xr_record(BooksContext& ctx, std::string_view record_id) {
  const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(ctx, record_id));
  if (!row) return {};
  // A record merged from two devices' edits claims the unique values it holds
  // now, and a discarded one none.
  if (xr_record_discarded(*row)) {
    TAVORO_TRY(sql_execute(ctx.connection, "DELETE FROM xr_unique WHERE record_id=?", {row->id}));
  } else if (auto list = load_ext_list(ctx, row->type)) {
    TAVORO_TRY(write_xr_unique(ctx, *list, row->id, row->input));
  } else if (list.error().code != "NOT_FOUND") {
    return std::unexpected(std::move(list).error());
  }
  return rebuild_xr_derived(ctx, record_id);
}

}  // namespace tavoro::db

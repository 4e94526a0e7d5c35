// What the approvals read of extension records: the record, its list's
// approval settings and steps, and the step an approval decision takes. A
// decision moves the record through the list's `by: approvals` step: the one
// without a note for an OK, the one with a note for a rejection.
#include <nlohmann/json.hpp>

#include "db/approvals/extension_record_approval.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/record_internals.hpp"

namespace tavoro::db {
namespace {

// Reduces a list's type to what approvals need. The view owns its contents, so it stays usable
// after the loaded list is gone. A type without states gives a view with no transitions, and one
// without an approval section leaves that part empty.
ExtensionRecordType xr_approval_view_of(const ext::RecordType& type) {
  ExtensionRecordType view;
  if (type.approval)
    view.approval =
        ExtensionApprovalSection{type.approval->submit_action, type.approval->amount_field};
  view.carries_dims = type.dims.has_value();
  for (const ext::Field& field : type.fields) {
    ExtensionRecordField kept{field.key, field.material, {}};
    // The field itself is kept whether material or not, with its flag; of its sub-fields only the
    // keys of the material ones are kept.
    for (const ext::Field& sub : field.fields) {
      if (sub.material) kept.material_sub_fields.push_back(sub.key);
    }
    view.fields.push_back(std::move(kept));
  }
  if (!type.states) return view;
  const std::optional<std::string> submit_state = xr_submit_state(type);
  for (const ext::Transition& transition : type.states->transitions) {
    ExtensionTransition kept;
    kept.name = transition.action;
    // A transition counts as a submit only when no `by` is set and it leads to the submit state.
    // One that reaches the same state through `by` keeps its kind unset.
    if (!transition.by && submit_state && transition.to == *submit_state) kept.kind = "submit";
    if (transition.by == ext::TransitionBy::Approvals)
      kept.outcome = transition.note ? ApprovalStatus::Rejected : ApprovalStatus::Approved;
    kept.from = ext::from_states(transition);
    kept.to = transition.to;
    view.transitions.push_back(std::move(kept));
  }
  return view;
}

// Holds no state of its own: each call reads the record or list again from the books it is given,
// so one shared instance is enough.
class XrApprovalSource final : public ExtensionRecordSource {
 public:
  // An unknown id is an empty optional and not an error; errors are left for reads that fail. A
  // record without a state is passed on with an empty state text.
  core::Result<std::optional<ExtensionRecord>> record(BooksContext& books,
                                                      std::string_view id) const override {
    const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(books, id));
    if (!row) return std::optional<ExtensionRecord>();
    return std::optional<ExtensionRecord>(
        ExtensionRecord{row->id, row->type, row->created_by_id, row->dims.branch,
                        xr_record_discarded(*row), row->input, row->state.value_or("")});
  }

  core::Result<std::optional<ExtensionRecordType>> record_type(
      BooksContext& books, std::string_view type) const override {
    auto list = load_ext_list(books, type);
    if (!list) {
      // Only NOT_FOUND becomes an empty result. Other errors are passed on, so a failed read is
      // not mistaken for a list that does not exist.
      if (list.error().code == "NOT_FOUND") return std::optional<ExtensionRecordType>();
      return std::unexpected(std::move(list).error());
    }
    return std::optional<ExtensionRecordType>(xr_approval_view_of(list->type));
  }

  core::Status run_transition(BooksContext& books, const ExtensionRecord& record,
                              std::string_view transition,
                              const std::optional<std::string>& approval_ref,
                              const std::optional<std::string>& note) const override {
    const XrList list = TAVORO_TRY(load_ext_list(books, record.type));
    const ext::Transition* step =
        list.type.states ? ext::find_transition(*list.type.states, transition) : nullptr;
    // The transition is looked up by name in the list as it stands now. If the list has no states
    // or no such transition, the call ends here, before the record is touched.
    if (step == nullptr) return std::unexpected(core::storage_error());
    return transition_xr_record(books, record.id, *step,
                                XrTransitionCause{note, approval_ref, std::nullopt});
  }

  core::Status check_submit_access(BooksContext& books,
                                   const ExtensionRecord& record) const override {
    const XrList list = TAVORO_TRY(load_ext_list(books, record.type));
    const ext::Transition* submit =
        list.type.states && list.type.approval
            ? ext::find_transition(*list.type.states, list.type.approval->submit_action)
            : nullptr;
    // The submit transition's own permission decides when it has one, otherwise the list's edit
    // permission does. Both views point into `list`, which must stay alive until the access check
    // below has run.
    const std::string_view perm = submit && submit->perm
                                      ? std::string_view(*submit->perm)
                                      : std::string_view(list.type.permissions.edit);
    return require_ext_access(books, list.installed, "xrSubmit", perm);
  }
};

// Its address is handed out on installation, so it has to live at namespace scope and not inside a
// function's frame.
const XrApprovalSource kXrApprovalSource;

}  // namespace

void install_xr_approval_source() {
  install_extension_record_source(&kXrApprovalSource);
}

}  // namespace tavoro::db

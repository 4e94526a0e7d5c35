// The steps of one public operation call, in the order the surface promises its
// refusals: op, guard, body, workflow limits, dates, arguments, references, the
// engine call, then the reply by the op's shape.
#include "db/entry/surface_call.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/entry/surface_result.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::string_view kWorkflowContactUpdateOp = "contacts.update";
// Names must match exactly. externalRef is not among them, so a workflow has to name the contact
// by id.
constexpr std::string_view kWorkflowContactMembers[] = {"id", "paymentTermsDays"};
// These are set apart for List ops only; in any other op they stay with the arguments and are
// judged by its rules.
constexpr std::string_view kPagingMembers[] = {"limit", "cursor", "updatedSince"};
constexpr std::string_view kNotFound = "That record was not found.";

// An unknown name and a listed op without an engine method get this same answer.
constexpr std::string_view kNotOnSurface = "This op is not part of the public surface.";
// A host that answers public calls without the service this op needs.
constexpr std::string_view kServiceMissing = "This action is not available yet.";

template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  for (std::string_view listed_name : names) {
    if (listed_name == name) return true;
  }
  return false;
}

// Treats a null member as not sent. The pointer refers into object and is valid only as long as
// that is.
const Json* present_member(const Json& object, std::string_view name) {
  const auto found = object.find(name);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

core::Result<Json> body_object(const Json& body) {
  // A call without a body counts as an empty one, so an op with no required members can be called
  // that way.
  if (body.is_null()) return Json::object();
  if (!body.is_object()) return std::unexpected(core::invalid_input("The body is a JSON object"));
  // Presence alone is refused, even with a null value. Only the top level is looked at here.
  if (body.contains("type")) return std::unexpected(core::invalid_input("A type field is refused"));
  return body;
}

// Both halves start as objects, so later steps can search them even when the body was empty.
struct SplitBody {
  Json args = Json::object();
  Json paging = Json::object();
};

SplitBody split_members(const SurfaceOp& op, const Json& body) {
  SplitBody split;
  for (const auto& [member, value] : body.items()) {
    // For a List op, {"limit":10,"from":"2024-01-01"} splits into paging {"limit":10} and args
    // {"from":"2024-01-01"}.
    const bool paging = op.shape == SurfaceShape::List && listed(kPagingMembers, member);
    (paging ? split.paging : split.args)[member] = value;
  }
  return split;
}

core::Status check_workflow_members(const SurfaceHost& host, const SurfaceOp& op,
                                    const Json& args) {
  if (!host.acting_as_extension || op.name != kWorkflowContactUpdateOp) return {};
  // Goes by presence, not by value: {"id":"c1","name":null} is refused because of name.
  for (const auto& [member, value] : args.items()) {
    if (!listed(kWorkflowContactMembers, member)) {
      return std::unexpected(core::invalid_input("A workflow may not change " + member + " with " +
                                                 surface_op_name(op)));
    }
  }
  return {};
}

// Runs ahead of the argument rules because line VAT rates depend on this date. No date is not an
// error here; the rates then use the books' today.
core::Result<std::optional<std::string>> call_date(const Json& args) {
  const Json* date = present_member(args, "date");
  if (date == nullptr) return std::nullopt;
  // The type test has to come first, since get_ref throws on a value that is not a string.
  if (!date->is_string() || !core::parse_iso_date(date->get_ref<const std::string&>())) {
    return std::unexpected(core::invalid_input("date is a date (YYYY-MM-DD)"));
  }
  return date->get_ref<const std::string&>();
}

core::Status check_range(const SurfaceOp& op, const Json& args) {
  const Json* from = present_member(args, "from");
  const Json* to = present_member(args, "to");
  // The span is judged only when both ends are texts. A missing end or a wrong type passes here
  // and is left to the op's argument rules.
  if (op.range_limit_days == 0 || from == nullptr || to == nullptr || !from->is_string() ||
      !to->is_string()) {
    return {};
  }
  const std::string& from_text = from->get_ref<const std::string&>();
  const std::string& to_text = to->get_ref<const std::string&>();
  if (!core::parse_iso_date(from_text) || !core::parse_iso_date(to_text)) {
    return std::unexpected(core::invalid_input("from and to are dates (YYYY-MM-DD)"));
  }
  const std::int64_t days = TAVORO_TRY(core::days_between(from_text, to_text));
  // A negative count means from lies after to, and gets the same refusal as a span that is too
  // long.
  if (days < 0 || days > op.range_limit_days) {
    return std::unexpected(core::invalid_input("from and to span at most " +
                                               std::to_string(op.range_limit_days) +
                                               " days, from before to"));
  }
  return {};
}

// id and external_ref point into the CheckedSurfaceArgs given to place_call, so that must outlive
// this. target_id is a copy of its own.
struct PlacedCall {
  std::vector<Json> args;
  std::optional<Json> target_id;  // pick ops: the row to pick
  const Json* id = nullptr;       // the checked id and externalRef, when sent
  const Json* external_ref = nullptr;
};

bool is_look(const SurfaceOp& op) {
  return op.op_class == SurfaceClass::Look;
}

PlacedCall place_call(const SurfaceOp& op, const CheckedSurfaceArgs& checked) {
  PlacedCall placed;
  placed.id = checked_value(checked, "id");
  placed.external_ref = checked_value(checked, "externalRef");
  for (std::size_t i = 0; i < checked.rules.size(); ++i) {
    const SurfaceArg& rule = *checked.rules[i];
    const Json& value = checked.values[i];
    // The engine method of a Pick op does not receive the id; it is kept to choose the row from
    // the reply.
    if (op.shape == SurfaceShape::Pick && rule.name == "id") {
      placed.target_id = value;
      continue;
    }
    // Here externalRef would take the first argument itself. It is held back so that the engine
    // does not get the reference as an argument; resolve_look_target puts the found record's id
    // there.
    const bool replaced_by_lookup = is_look(op) && rule.name == "externalRef" &&
                                    rule.placement == SurfacePlacement::Whole && rule.position == 1;
    if (replaced_by_lookup) continue;
    place_surface_arg(placed.args, rule.placement, rule.position, rule.method_name, value);
  }
  // Fixed values come last and go in as members, so a fixed argument must not share a position
  // with a Whole text, which would be replaced by an object.
  for (const SurfaceFixedArg& fixed : op.fixed) {
    place_surface_arg(placed.args, SurfacePlacement::Field, fixed.position, fixed.method_name,
                      surface_fixed_value(fixed));
  }
  return placed;
}

// The parsed externalRef when the op looks records up by it: every read of a
// family, and the writes that replay by it.
core::Result<std::optional<std::string>> lookup_ref(const SurfaceOp& op, const PlacedCall& placed) {
  if (!surface_ref_family(op) || placed.external_ref == nullptr) return std::nullopt;
  // For a write that does not replay, the reference is only an argument and is not looked up.
  if (!is_look(op) && !op.replays_by_external_ref) return std::nullopt;
  // get_ref throws on anything but a string, so the externalRef rule must pass on a text.
  return parse_external_ref(placed.external_ref->get_ref<const std::string&>());
}

core::Result<std::optional<std::string>> find_ref(const SurfaceHost& host, const SurfaceOp& op,
                                                  const std::string& reference) {
  // Raised only when a lookup is needed, so calls without a reference work on a host that lacks
  // this service.
  if (!host.external_ref_lookup) return std::unexpected(core::internal_error(kServiceMissing));
  // The family can be dereferenced because lookup_ref gives a reference only for ops that have
  // one.
  return find_by_external_ref(*surface_ref_family(op), reference, host.external_ref_lookup);
}

bool accepts_external_ref(const SurfaceOp& op) {
  for (const SurfaceArg& rule : op.args) {
    if (rule.name == "externalRef") return true;
  }
  return false;
}

// A Look op's target: the record found by its externalRef replaces the id.
core::Status resolve_look_target(const SurfaceHost& host, const SurfaceOp& op,
                                 const std::optional<std::string>& reference, PlacedCall& placed) {
  if (!is_look(op)) return {};
  if (reference) {
    // When id and externalRef are both sent, the reference wins: its record replaces the picked id
    // or the first argument.
    const auto found = TAVORO_TRY(find_ref(host, op, *reference));
    if (!found) return std::unexpected(core::not_found("Nothing was made with that externalRef."));
    if (op.shape == SurfaceShape::Pick) {
      placed.target_id = Json(*found);
    } else {
      place_surface_arg(placed.args, SurfacePlacement::Whole, 1, {}, Json(*found));
    }
  }
  const bool pick_without_target = op.shape == SurfaceShape::Pick && !placed.target_id;
  // Applies only to ops with an externalRef rule, so a list without one passes with neither
  // member.
  const bool no_lookup_member =
      accepts_external_ref(op) && placed.id == nullptr && placed.external_ref == nullptr;
  if (pick_without_target || no_lookup_member) {
    return std::unexpected(core::missing_value("Send id or externalRef."));
  }
  return {};
}

// Must be asked before the engine call. Afterwards a record just created could be found by its
// reference, and a first call would look like a replay.
core::Result<bool> replays_record(const SurfaceHost& host, const SurfaceOp& op,
                                  const std::optional<std::string>& reference) {
  if (is_look(op) || !op.replays_by_external_ref || !reference) return false;
  const auto found = TAVORO_TRY(find_ref(host, op, *reference));
  return found.has_value();
}

bool reply_says_replayed(const Json& reply) {
  if (!reply.is_object()) return false;
  const auto found = reply.find("replayed");
  // Only a boolean true counts; the text "true" or the number 1 does not.
  return found != reply.end() && found->is_boolean() && found->get<bool>();
}

core::Result<Json> picked_row(const SurfaceOp& op, const Json& reply, const Json& target_id) {
  if (reply.is_array()) {
    for (const Json& row : reply) {
      // For a row that is not an object, end() serves as "no id", so the row is skipped.
      const auto id = row.is_object() ? row.find("id") : row.end();
      // Compares as JSON, so the text "7" does not match the number 7. The first matching row
      // wins.
      if (id != row.end() && *id == target_id) {
        return project_surface_result(op.fields, row);
      }
    }
  }
  return std::unexpected(core::not_found(kNotFound));
}

struct ReplyData {
  Json data;
  std::optional<std::string> next;
};

core::Result<ReplyData> reply_data(const SurfaceOp& op, const Json& reply, const PlacedCall& placed,
                                   const SurfacePaging& paging) {
  switch (op.shape) {
    case SurfaceShape::List: {
      SurfacePage page = page_surface_rows(op, reply, paging);
      return ReplyData{Json(std::move(page.rows)), std::move(page.next)};
    }
    case SurfaceShape::Pick: {
      // Dereferencing target_id relies on resolve_look_target, which refuses a Look op that picks
      // without a target.
      Json picked = TAVORO_TRY(picked_row(op, reply, *placed.target_id));
      return ReplyData{std::move(picked), std::nullopt};
    }
    case SurfaceShape::Call:
    case SurfaceShape::None:
      break;
  }
  // For a read, null means there is no such record; a write may reply null and still succeed.
  if (is_look(op) && reply.is_null()) return std::unexpected(core::not_found(kNotFound));
  return ReplyData{project_surface_result(op.fields, reply), std::nullopt};
}

}  // namespace

core::Result<Json> call_surface_op(const SurfaceHost& host, std::string_view op_name,
                                   const Json& body) {
  const SurfaceOp* op = find_surface_op(op_name);
  if (op == nullptr || op->method.empty())
    return std::unexpected(core::out_of_surface(kNotOnSurface));
  // The guard sees only the engine method and runs before the body is read, so its refusal comes
  // ahead of any complaint about the body. An empty guard lets the call through.
  if (host.extension_guard) TAVORO_TRY(host.extension_guard(op->method));
  const Json members = TAVORO_TRY(body_object(body));
  const SplitBody split = split_members(*op, members);
  TAVORO_TRY(check_workflow_members(host, *op, split.args));
  std::optional<std::string> date = TAVORO_TRY(call_date(split.args));
  SurfaceArgContext context{.call_date = std::move(date),
                            .line_vat_rate = host.line_vat_rate,
                            .books_today = host.books_today,
                            .today = std::nullopt};
  TAVORO_TRY(check_range(*op, split.args));
  // Paging is read before the call: a bad limit or cursor costs no engine call.
  SurfacePaging paging;
  if (op->shape == SurfaceShape::List) paging = TAVORO_TRY(read_surface_paging(*op, split.paging));
  // Has to stay in scope until the reply is built, because placed keeps pointers into it.
  const auto checked = TAVORO_TRY(check_surface_args(context, op->args, split.args, ""));
  PlacedCall placed = place_call(*op, checked);
  const auto reference = TAVORO_TRY(lookup_ref(*op, placed));
  TAVORO_TRY(resolve_look_target(host, *op, reference, placed));
  const bool found_replay = TAVORO_TRY(replays_record(host, *op, reference));
  // Tested this late so that a bad request gets its own refusal even on a host that cannot make
  // the call.
  if (!host.call) return std::unexpected(core::internal_error(kServiceMissing));
  const Json reply = TAVORO_TRY(host.call(op->method, placed.args));
  // A refusal from here on comes after the engine has already run.
  const ReplyData page = TAVORO_TRY(reply_data(*op, reply, placed, paging));
  Json answer = Json::object();
  answer["data"] = page.data;
  // Without a further page the key is left out, not set to null.
  if (page.next) answer["next"] = *page.next;
  // Either source is enough: the record found before the call, or the engine's own replayed flag.
  answer["meta"] =
      Json{{"op", surface_op_name(*op)}, {"replayed", found_replay || reply_says_replayed(reply)}};
  return answer;
}

}  // namespace tavoro::db

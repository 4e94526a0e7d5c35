// Lookups over the public operation table and the two predicates the extension
// guard asks about a call (extension-record methods, reserved source references).
#include "db/entry/surface_op.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "db/base/text_util.hpp"

namespace tavoro::db {
namespace {

// The one event key that extension triggers listen to.
constexpr std::string_view kListenedEventKey = "sales.invoice";
// Has no "@major" because it is compared with SurfaceOp::name, so every version of the op matches.
constexpr std::string_view kIssueOpName = "invoices.issue";

constexpr std::array<std::string_view, 7> kExtRecordMethods = {
    "xrCreate", "xrUpdate", "xrGet", "xrList", "xrTransition", "xrSubmit", "xrDiscard"};

struct FamilyOfSegment {
  std::string_view segment;
  std::string_view family;
};
// Two segments, "invoices" and "sales", share the invoice family. Ops whose first segment is not
// listed have no reference family.
constexpr std::array<FamilyOfSegment, 7> kFamilyOfSegment = {{
    {"invoices", "invoice"},
    {"sales", "invoice"},
    {"payments", "payment"},
    {"creditNotes", "creditNote"},
    {"bills", "bill"},
    {"contacts", "contact"},
    {"items", "item"},
}};

// Must stay in lower case, since it is compared with lowered text.
constexpr std::string_view kReservedSourcePrefix = "xr:";

// The digit check refuses an empty text, signs and spaces before parsing. 65535 is the largest
// major; 65536 does not fit and gives nothing. Leading zeros are accepted, so "@01" means major 1.
std::optional<std::uint16_t> parse_major(std::string_view text) {
  if (text.empty() || !std::ranges::all_of(text, is_ascii_digit)) return std::nullopt;
  std::uint16_t major = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), major);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return major;
}

// For example " XR:9" is trimmed and lowered to "xr:9" and counts as reserved. Values that are not
// text never do.
bool is_reserved_source_text(const core::Json& value) {
  if (!value.is_string()) return false;
  const std::string lowered = ascii_lower(trim_white_space(value.get_ref<const std::string&>()));
  return lowered.starts_with(kReservedSourcePrefix);
}

bool object_has_reserved_member(const core::Json& object) {
  for (std::string_view member : {"sourceRef", "source_ref"}) {
    const auto found = object.find(member);
    if (found != object.end() && is_reserved_source_text(*found)) return true;
  }
  return false;
}

}  // namespace

// Splits at the last "@" and needs both the name and the major to match. The pointer refers to the
// table's own row, so the caller must not free it.
const SurfaceOp* find_surface_op(std::string_view full_name) {
  const std::size_t at = full_name.rfind('@');
  if (at == std::string_view::npos) return nullptr;
  const auto major = parse_major(full_name.substr(at + 1));
  if (!major) return nullptr;
  const std::string_view name = full_name.substr(0, at);
  for (const SurfaceOp& op : surface_ops()) {
    if (op.name == name && op.major == *major) return &op;
  }
  return nullptr;
}

std::string surface_op_name(const SurfaceOp& op) {
  return std::string(op.name) + "@" + std::to_string(op.major);
}

bool has_surface(const SurfaceOp& op, std::uint8_t code) {
  return std::ranges::find(op.surfaces, code) != op.surfaces.end();
}

// The first row with this method decides. An empty method must be refused explicitly, because it
// would match the row of notify.inApp.
std::optional<std::string_view> surface_event_key(std::string_view method) {
  const auto ops = surface_ops();
  const auto op = std::ranges::find(ops, method, &SurfaceOp::method);
  if (op == ops.end() || method.empty()) return std::nullopt;
  // The issue op raises the event whatever its creates says; for other ops creates itself must be
  // the listened key. So issueInvoice, the method of invoices.issue, gives sales.invoice.
  const std::string_view key = op->name == kIssueOpName ? kListenedEventKey : op->creates;
  if (key != kListenedEventKey) return std::nullopt;
  return key;
}

// For "invoices.create" the segment is "invoices" and the family "invoice". A name without a dot
// is compared whole.
std::optional<std::string_view> surface_ref_family(const SurfaceOp& op) {
  const std::string_view segment = op.name.substr(0, op.name.find('.'));
  for (const auto& entry : kFamilyOfSegment) {
    if (entry.segment == segment) return entry.family;
  }
  return std::nullopt;
}

bool is_ext_record_method(std::string_view method) {
  return std::ranges::find(kExtRecordMethods, method) != kExtRecordMethods.end();
}

bool value_has_reserved_source_ref(const core::Json& value) {
  // An explicit stack: the value may nest deeper than is safe to recurse.
  std::vector<const core::Json*> pending{&value};
  // The pointers refer into value, which must not change during the walk. Children are visited
  // last first, which does not affect a yes or no answer.
  while (!pending.empty()) {
    const core::Json& current = *pending.back();
    pending.pop_back();
    if (current.is_object() && object_has_reserved_member(current)) return true;
    if (current.is_object() || current.is_array()) {
      // Children are queued whatever their member name, so a reserved reference is also found
      // inside unrelated objects and lists.
      for (const core::Json& child : current) pending.push_back(&child);
    }
  }
  return false;
}

// One argument with a reserved reference is enough; an empty argument list gives false.
bool carries_reserved_source_ref(std::span<const core::Json> args) {
  return std::ranges::any_of(args, value_has_reserved_source_ref);
}

}  // namespace tavoro::db

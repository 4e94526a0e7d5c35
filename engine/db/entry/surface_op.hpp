// The public operation table: the 44 versioned ops offered to callers that are
// not the interface, each with its engine method, argument rules and result
// fields, and the lookups over it (an op by name, the trigger event key of a
// method, and the two predicates of the extension guard).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace tavoro::db {

// How the value of one body member is checked and what is passed on.
enum class SurfaceArgKind {
  Text,
  OneOf,
  Money,
  Quantity,
  Number,
  Date,
  Boolean,
  Ref,
  Dims,
  DimsAsIds,
  TaxClass,
  PriceBasis,
  Lines,
  LineVatRate,  // computed from the line's tax class
  LineAmount,   // a line total, passed on as the unit price
};

// Field: a member of positional argument N (made an object). Whole: argument N
// itself. Lookup: not passed (the id and externalRef of pick ops).
enum class SurfacePlacement { Field, Whole, Lookup };

enum class SurfaceRole { None, Party };

enum class SurfaceDefault { None, Member, FixedText, One };

struct SurfaceArg {
  std::string_view name;         // member of the body
  std::string_view method_name;  // empty: checked but not passed
  SurfaceArgKind kind = SurfaceArgKind::Text;
  SurfacePlacement placement = SurfacePlacement::Field;
  std::uint8_t position = 1;  // 1 to 3
  bool required = false;
  bool computed = false;  // the engine computes it; sending it is refused
  SurfaceRole role = SurfaceRole::None;
  SurfaceDefault default_kind = SurfaceDefault::None;
  std::string_view default_text;  // the other member's name, or the fixed text
  std::string_view ref_target;
  std::span<const std::string_view> allowed;  // OneOf
  std::span<const SurfaceArg> nested;         // Lines: the rules of one line
};

enum class SurfaceFieldKind {
  Text,
  Money,
  Quantity,
  Number,
  Date,
  Boolean,
  Ref,
  Dims,
  PriceBasis,
  MoneyList,
  List,
  Object,
};

struct SurfaceField {
  std::string_view name;
  std::string_view source;  // dotted path in the method's reply
  SurfaceFieldKind kind = SurfaceFieldKind::Text;
  std::string_view ref_target;
  std::span<const SurfaceField> nested;  // List and Object
};

// A value always placed into the call, as a field of argument `position`.
struct SurfaceFixedArg {
  std::string_view method_name;
  std::uint8_t position = 1;
  bool is_text = false;
  bool flag = false;
  std::string_view text;
};

// key=path: which reply field identifies the events the op emits.
struct SurfaceRef {
  std::string_view key;
  std::string_view path;
};

enum class SurfaceShape { Call, List, Pick, None };

// Effect class, numbered 0 to 7 in this order; read by the workflow layer.
enum class SurfaceClass : std::uint8_t {
  Look,
  Draft,
  Post,
  Setup,
  MoneyOut,
  Send,
  Critical,
  Irreversible,
};

// Surface code 1 admits an op as a workflow step; 0 and 2 are carried for other
// consumers of the table.
inline constexpr std::uint8_t kWorkflowStepSurface = 1;

struct SurfaceOp {
  std::string_view name;
  std::uint16_t major = 1;
  std::string_view method;  // empty only for notify.inApp
  std::string_view label;
  SurfaceShape shape = SurfaceShape::Call;
  SurfaceClass op_class = SurfaceClass::Look;
  std::span<const std::uint8_t> surfaces;
  std::span<const SurfaceArg> args;
  std::span<const SurfaceFixedArg> fixed;
  std::span<const SurfaceField> fields;
  std::span<const std::string_view> list_keys;  // list ops: ordering and cursor
  std::string_view update_field;                // compared with updatedSince
  std::string_view rows_path;                   // empty: the reply itself
  std::uint32_t range_limit_days = 0;           // 0: from and to unlimited
  std::string_view creates;
  std::string_view undo;
  std::span<const std::string_view> emits;
  std::span<const SurfaceRef> refs;
  bool replays_by_external_ref = false;
};

inline constexpr std::size_t kSurfaceOpCount = 44;

std::span<const SurfaceOp> surface_ops();

// "{name}@{major}", the major a whole number fitting 16 bits; nullptr otherwise.
const SurfaceOp* find_surface_op(std::string_view full_name);

std::string surface_op_name(const SurfaceOp& op);

bool has_surface(const SurfaceOp& op, std::uint8_t code);

// The trigger event key a method raises (only `sales.invoice` has listeners).
std::optional<std::string_view> surface_event_key(std::string_view method);

// The reference family of an op, from the first segment of its name.
std::optional<std::string_view> surface_ref_family(const SurfaceOp& op);

// xrCreate, xrUpdate, xrGet, xrList, xrTransition, xrSubmit, xrDiscard.
bool is_ext_record_method(std::string_view method);

// True when the value holds, in an object at any depth of objects and lists, a
// `sourceRef` or `source_ref` text that, trimmed and lowered, begins "xr:".
bool value_has_reserved_source_ref(const core::Json& value);

bool carries_reserved_source_ref(std::span<const core::Json> args);

}  // namespace tavoro::db

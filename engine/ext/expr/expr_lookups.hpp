// The small manifest and catalogue lookups the checks, the add sheet and the
// install commands share, and the expression type of what they find. Each
// search is linear in declaration order and gives the first match.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ext/expr/expr_type.hpp"
#include "ext/manifest.hpp"
#include "ext/operation_catalogue.hpp"
#include "ext/slot.hpp"

namespace tavoro::ext {

ExprType field_expr_type(const Field& field);
ExprType catalogue_expr_type(OpValueType type, const std::optional<std::string>& to);
ExprType param_expr_type(ParamType type);

const Field* find_field(const RecordType& record, std::string_view key);
// A target of that id, or a family "name.*" serving "name." and at least one
// more character (`dimension.*` serves `dimension.branch`).
const LinkTarget* find_link_target(const Capabilities& catalogue, std::string_view name);
// The kind inside "ref<" kind ">"; nothing for a text of any other form.
std::optional<std::string_view> parse_ref_kind(std::string_view slot_kind);
// An op written name "@" major: split at the last "@", the major a decimal
// number of 16 bits (one leading "+" allowed).
const Op* find_catalogue_op(const Capabilities& catalogue, std::string_view reference);

}  // namespace tavoro::ext

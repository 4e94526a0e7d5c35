// What every checking stage of a validation shares: the manifest both as its
// record and as the value that passed the schema, the catalogue, the options,
// and the one list each stage appends its findings to.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "ext/validate/validate.hpp"

namespace tavoro::ext {

struct ValidationContext {
  std::vector<Finding> findings;
  const Manifest& manifest;
  const core::Json& value;
  const Capabilities& catalogue;
  const ValidateOptions& options;
  const std::optional<std::vector<GoldenTest>>& tests;
  // Built-in lists that workflows may trigger on, seen as read-only record
  // types so that the flow checks treat them like the block's own.
  std::vector<RecordType> trigger_targets;
  std::size_t text_bytes = 0;

  void add(FindingCode code, std::string pointer, std::string_view detail) {
    findings.push_back(new_finding(code, std::move(pointer), detail));
  }
};

std::vector<RecordType> trigger_target_types(const Capabilities& catalogue);

// Kept by the records themselves: no field is declared with these keys and no
// workflow step writes them.
inline constexpr std::string_view kReservedFieldKeys[] = {
    "id",         "number",     "state",      "type",      "created_at",
    "created_by", "updated_at", "updated_by", "discarded", "dims"};

// An object key as one RFC 6901 token: "~" as "~0", then "/" as "~1".
std::string pointer_token(std::string_view key);
// "{base}/{token of key}".
std::string child_pointer(std::string_view base, std::string_view key);
std::string child_pointer(std::string_view base, std::size_t index);

struct PointedText {
  std::string pointer;
  std::string text;
};
// Every string of the value with its pointer: array elements in order,
// object members in key order; numbers, booleans and null give nothing.
std::vector<PointedText> collect_string_values(const core::Json& value, std::string_view base);

// The op an "name@major" reference names, if any.
const Op* find_op_ref(std::span<const Op> ops, std::string_view ref);
// "{name}@{major}".
std::string op_ref_text(const Op& op);
// Whether the reference names an op that the block may use at the pointer:
// one finding when it posts to the ledger itself, is not at the block's pin,
// or names no op (or, with require_workflow, one workflows may not call).
void check_op_ref(ValidationContext& context, std::string_view pointer, std::string_view ref,
                  bool require_workflow);

// "P" and one or more groups of digits and a unit (Y, M, W, D), each unit
// at most once: P7Y, P2Y6M, P1W3D.
bool is_iso_duration(std::string_view text);

}  // namespace tavoro::ext

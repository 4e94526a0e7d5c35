// The plain English of a manifest: what a reference, an expression and a
// workflow's steps mean, worded for the person about to add the block, and the
// small text pieces (humanised keys, field labels, "a, b and c", placeholder
// names) that the checks word their findings with too. English only.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "ext/manifest.hpp"
#include "ext/operation_catalogue.hpp"

namespace tavoro::ext {

struct DescribeContext {
  const Manifest& manifest;
  const Capabilities& catalogue;       // at the manifest's pin
  const RecordType* record = nullptr;  // the workflow's trigger record type, when any
};

// "_" and every ASCII capital become a space (the capital lower-cased):
// `dueDate` and `due_date` both read "due date".
std::string humanize_key(std::string_view key);
// The field's label, or its humanised key when there is no such field or label.
std::string field_label(const RecordType* record, std::string_view key);
std::string lower_first(std::string_view text);
// "a", "a and b", "a, b and c".
std::string join_with_and(std::span<const std::string> items);
// The trimmed names between "{{" and "}}"; an unclosed "{{" ends the list.
std::vector<std::string> placeholder_names(std::string_view text);
// "General details", "Costs", "Identity details, masked", ...
std::string_view field_class_phrase(FieldClass field_class);

std::string describe_ref(const Manifest& manifest, const RecordType* record,
                         std::string_view reference);
std::string describe_expr(const DescribeContext& context, const core::Json& expression);
// One line per step, nested steps two spaces further in per level.
void describe_workflow(const DescribeContext& context, std::span<const Step> steps,
                       std::size_t level, std::vector<std::string>& lines);

}  // namespace tavoro::ext

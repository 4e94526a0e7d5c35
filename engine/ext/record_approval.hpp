// The approval settings of a block's record type: the transition that sends a
// record for a second person's OK, the money field its policy compares, and
// the policy the block proposes (a minimum as a money param, and the approver
// slots in the order their OKs are given).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ext/manifest_kinds.hpp"

namespace tavoro::ext {

struct PolicyStep {
  std::string slot;

  bool operator==(const PolicyStep&) const = default;
};

struct PolicyTemplate {
  std::optional<std::string> min_amount;  // `$param.<money param>`, exclusive
  std::vector<PolicyStep> steps;

  bool operator==(const PolicyTemplate&) const = default;
};

struct Approval {
  std::optional<std::string> amount_field;
  std::string submit_action;
  std::optional<PolicyTemplate> policy_template;

  bool operator==(const Approval&) const = default;
};

const RecordShape& record_shape(RecordTag<PolicyStep>);
const RecordShape& record_shape(RecordTag<PolicyTemplate>);
const RecordShape& record_shape(RecordTag<Approval>);

}  // namespace tavoro::ext

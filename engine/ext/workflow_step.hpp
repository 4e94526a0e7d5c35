// The steps of a block's workflows: call an operation, create a record, move
// one through a transition, fill in its fields, send it for approval, post a
// notice, or branch into two further step lists. Values that hold expressions
// are kept as the JSON values given; what they mean is the validator's and the
// workflow runs'.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ext/manifest_kinds.hpp"

namespace tavoro::ext {

// Values by name (a call's arguments, a record's fields), in byte order.
using JsonMap = std::map<std::string, Json>;

// What a run does when the step fails; a run plan gives `todo` to a step
// that names none.
enum class OnError : std::uint8_t { Todo, Stop };

struct CreateStep {
  std::string record;  // a record type of this block
  JsonMap fields;

  bool operator==(const CreateStep&) const = default;
};

// The record of these three is `$record` or `$steps.<id>`.
struct TransitionStep {
  std::string record;
  std::string action;
  std::optional<JsonMap> set;

  bool operator==(const TransitionStep&) const = default;
};

struct SetStep {
  std::string record;
  JsonMap fields;

  bool operator==(const SetStep&) const = default;
};

struct SubmitStep {
  std::string record;

  bool operator==(const SubmitStep&) const = default;
};

// Meant to carry exactly one key; any number reads.
struct Recipient {
  std::optional<std::string> role;        // `$slot.<ref<role> slot>`
  std::optional<std::string> person;      // `$slot.<ref<person> slot>`
  std::optional<std::string> employee;    // `$record.<link to hr.employee>`
  std::optional<std::string> manager_of;  // `managerOf`: `$record`
  std::optional<std::string> creator;     // `$record`

  bool operator==(const Recipient&) const = default;
};

struct Notify {
  std::vector<Recipient> to;
  std::string text;  // escaped mustache: `{{record.<field>}}`, `{{record.number}}`

  bool operator==(const Notify&) const = default;
};

struct Step;

// Steps nest through branches as deep as JSON text may nest.
struct Branch {
  Json condition;  // `if`, an expression; null is a value here
  std::vector<Step> then_steps;
  std::vector<Step> else_steps;

  bool operator==(const Branch&) const;
};

// Meant to carry exactly one action; any number reads, none included.
struct Step {
  std::string id;
  std::optional<std::string> call;  // `bills.create@1`
  std::optional<JsonMap> args;      // the arguments of `call`
  std::optional<CreateStep> create;
  std::optional<TransitionStep> transition;
  std::optional<SetStep> set;
  std::optional<SubmitStep> submit;
  std::optional<Notify> notify;
  std::optional<Branch> branch;
  std::optional<OnError> on_error;  // `onError`

  bool operator==(const Step&) const = default;
};

enum class StepKind : std::uint8_t { Branch, Call, Create, Transition, Set, Submit, Notify };

// The first action present in the order of StepKind; none for a step with no
// action, which no run plan takes.
std::optional<StepKind> step_kind(const Step& step);

const WordList& word_list(WordTag<OnError>);
const RecordShape& record_shape(RecordTag<CreateStep>);
const RecordShape& record_shape(RecordTag<TransitionStep>);
const RecordShape& record_shape(RecordTag<SetStep>);
const RecordShape& record_shape(RecordTag<SubmitStep>);
const RecordShape& record_shape(RecordTag<Recipient>);
const RecordShape& record_shape(RecordTag<Notify>);
const RecordShape& record_shape(RecordTag<Branch>);
const RecordShape& record_shape(RecordTag<Step>);

}  // namespace tavoro::ext

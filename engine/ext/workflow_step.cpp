/*
 * Defines how workflow steps are read from and written to JSON, and which action of a step counts
 * when several are present. Tables tie keys to members, and the record_shape and word_list
 * overloads make them available by type. Steps and branches refer to each other: a step's row
 * holds a branch, whose rows hold lists of steps. The readers accept a step with no action or with
 * several, and step_kind then settles on one of them or none.
 */
#include "ext/workflow_step.hpp"

#include <array>

namespace tavoro::ext {
namespace workflow_step_shape {

constexpr std::array<std::string_view, 2> kOnErrorWords{"todo", "stop"};

using JsonMapKind = TextMapKind<AnyJsonKind>;
using StepListKind = RecordListKind<Step>;

constexpr std::array kCreateStepKeys{
    required_key<&CreateStep::record, TextKind>("record"),
    required_key<&CreateStep::fields, JsonMapKind>("fields"),
};

// `set` may be null or absent and is then left out when written, unlike `fields` in the create and
// set steps, where null is refused as not being a map.
constexpr std::array kTransitionStepKeys{
    required_key<&TransitionStep::record, TextKind>("record"),
    required_key<&TransitionStep::action, TextKind>("action"),
    optional_key<&TransitionStep::set, JsonMapKind>("set"),
};

constexpr std::array kSetStepKeys{
    required_key<&SetStep::record, TextKind>("record"),
    required_key<&SetStep::fields, JsonMapKind>("fields"),
};

constexpr std::array kSubmitStepKeys{required_key<&SubmitStep::record, TextKind>("record")};

// With every row optional, `{}` reads as a recipient and is written back as `{}`.
constexpr std::array kRecipientKeys{
    optional_key<&Recipient::role, TextKind>("role"),
    optional_key<&Recipient::person, TextKind>("person"),
    optional_key<&Recipient::employee, TextKind>("employee"),
    optional_key<&Recipient::manager_of, TextKind>("managerOf"),
    optional_key<&Recipient::creator, TextKind>("creator"),
};

constexpr std::array kNotifyKeys{
    required_key<&Notify::to, RecordListKind<Recipient>>("to"),
    required_key<&Notify::text, TextKind>("text"),
};

// `if` must be present, though null counts as a value. The two lists may be left out but not be
// null, and they differ when empty: `{"if":null}` is written back as `{"if":null,"then":[]}`, with
// no `else`.
constexpr std::array kBranchKeys{
    required_key<&Branch::condition, AnyJsonKind>("if"),
    defaulted_key<&Branch::then_steps, StepListKind>("then", WhenDefault::Written),
    defaulted_key<&Branch::else_steps, StepListKind>("else", WhenDefault::LeftOut),
};

// Array form goes by these places: the sixth value is `set` and the tenth `onError`. A new row in
// the middle shifts the meaning of all values after it.
constexpr std::array kStepKeys{
    required_key<&Step::id, TextKind>("id"),
    optional_key<&Step::call, TextKind>("call"),
    optional_key<&Step::args, JsonMapKind>("args"),
    optional_key<&Step::create, RecordKind<CreateStep>>("create"),
    optional_key<&Step::transition, RecordKind<TransitionStep>>("transition"),
    optional_key<&Step::set, RecordKind<SetStep>>("set"),
    optional_key<&Step::submit, RecordKind<SubmitStep>>("submit"),
    optional_key<&Step::notify, RecordKind<Notify>>("notify"),
    optional_key<&Step::branch, RecordKind<Branch>>("branch"),
    optional_key<&Step::on_error, WordKind<OnError>>("onError"),
};

}  // namespace workflow_step_shape

// Defined here, where Step is complete.
bool Branch::operator==(const Branch&) const = default;

// `args` and `onError` are no actions, so a step holding just `id` and `args` has no kind. With
// both `notify` and `call` present the answer is Call, whatever their order in the text.
std::optional<StepKind> step_kind(const Step& step) {
  if (step.branch) return StepKind::Branch;
  if (step.call) return StepKind::Call;
  if (step.create) return StepKind::Create;
  if (step.transition) return StepKind::Transition;
  if (step.set) return StepKind::Set;
  if (step.submit) return StepKind::Submit;
  if (step.notify) return StepKind::Notify;
  return std::nullopt;
}

const WordList& word_list(WordTag<OnError>) {
  static constexpr WordList kList{"enum OnError", workflow_step_shape::kOnErrorWords};
  return kList;
}

const RecordShape& record_shape(RecordTag<CreateStep>) {
  static constexpr RecordShape kShape{"struct CreateStep", workflow_step_shape::kCreateStepKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<TransitionStep>) {
  static constexpr RecordShape kShape{"struct TransitionStep",
                                      workflow_step_shape::kTransitionStepKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<SetStep>) {
  static constexpr RecordShape kShape{"struct SetStep", workflow_step_shape::kSetStepKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<SubmitStep>) {
  static constexpr RecordShape kShape{"struct SubmitStep", workflow_step_shape::kSubmitStepKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Recipient>) {
  static constexpr RecordShape kShape{"struct Recipient", workflow_step_shape::kRecipientKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Notify>) {
  static constexpr RecordShape kShape{"struct Notify", workflow_step_shape::kNotifyKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Branch>) {
  static constexpr RecordShape kShape{"struct Branch", workflow_step_shape::kBranchKeys};
  return kShape;
}

// The branch table names Step only as a type and stands before the step table; this overload is
// what joins the two.
const RecordShape& record_shape(RecordTag<Step>) {
  static constexpr RecordShape kShape{"struct Step", workflow_step_shape::kStepKeys};
  return kShape;
}

}  // namespace tavoro::ext

/*
 * Maps state machines to and from JSON and answers lookups on them. The key tables and
 * record_shape overloads describe States and Transition to the shared manifest code, while
 * OneOrManyKind handles `from`, which may be a string or a list. The two functions at the end work
 * on states already read and spare callers from handling the variant or the search.
 */
#include "ext/record_states.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace tavoro::ext {
namespace states_shape {

constexpr std::array<std::string_view, 2> kTransitionByWords{"approvals", "workflow"};

constexpr std::array kTransitionKeys{
    required_key<&Transition::from, OneOrManyKind>("from"),
    required_key<&Transition::action, TextKind>("action"),
    required_key<&Transition::to, TextKind>("to"),
    optional_key<&Transition::perm, TextKind>("perm"),
    optional_key<&Transition::by, WordKind<TransitionBy>>("by"),
    defaulted_key<&Transition::note, BoolKind>("note", WhenDefault::LeftOut),
    optional_key<&Transition::undo_action, TextKind>("undoAction"),
};

// `terminal` and `editableIn` may be missing from the input but are still written, as `[]` when
// empty. Null is refused for both.
constexpr std::array kStatesKeys{
    required_key<&States::initial, TextKind>("initial"),
    required_key<&States::list, TextListKind>("list"),
    defaulted_key<&States::terminal, TextListKind>("terminal", WhenDefault::Written),
    required_key<&States::transitions, RecordListKind<Transition>>("transitions"),
    defaulted_key<&States::editable_in, TextListKind>("editableIn", WhenDefault::Written),
};

}  // namespace states_shape

ReadStatus OneOrManyKind::read(const Json& value, OneOrMany& out) {
  if (value.is_string()) {
    out = value.get_ref<const Json::string_t&>();
    return {};
  }
  // The list is read into a local first, so `out` keeps its old value when an element fails.
  std::vector<std::string> many;
  if (value.is_array() && TextListKind::read(value, many)) {
    out = std::move(many);
    return {};
  }
  // The reason the list failed is dropped: `["draft",1]` gives the same message as a bare 7.
  return std::unexpected(
      core::read_message("data did not match any variant of untagged enum OneOrMany"));
}

void OneOrManyKind::write_text(std::string& out, const OneOrMany& value) {
  if (const auto* one = std::get_if<std::string>(&value)) return TextKind::write_text(out, *one);
  TextListKind::write_text(out, std::get<std::vector<std::string>>(value));
}

Json OneOrManyKind::tree(const OneOrMany& value) {
  if (const auto* one = std::get_if<std::string>(&value)) return TextKind::tree(*one);
  return TextListKind::tree(std::get<std::vector<std::string>>(value));
}

const WordList& word_list(WordTag<TransitionBy>) {
  static constexpr WordList kList{"enum TransitionBy", states_shape::kTransitionByWords};
  return kList;
}

const RecordShape& record_shape(RecordTag<Transition>) {
  static constexpr RecordShape kShape{"struct Transition", states_shape::kTransitionKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<States>) {
  static constexpr RecordShape kShape{"struct States", states_shape::kStatesKeys};
  return kShape;
}

const Transition* find_transition(const States& states, std::string_view action) {
  for (const Transition& transition : states.transitions) {
    // The pointer leads into `states.transitions`, so it is valid only while that vector lives and
    // is not changed.
    if (transition.action == action) return &transition;
  }
  return nullptr;
}

std::vector<std::string> from_states(const Transition& transition) {
  // The result is a copy in both cases, so it doesn't depend on the transition's lifetime.
  if (const auto* one = std::get_if<std::string>(&transition.from)) return {*one};
  return std::get<std::vector<std::string>>(transition.from);
}

}  // namespace tavoro::ext

// The states of a block's record type and the transitions between them. A
// transition is requested by its action; a record's current state is where
// its recorded transitions, replayed from `initial`, lead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ext/manifest_kinds.hpp"

namespace tavoro::ext {

// Who performs a transition when a person may not.
enum class TransitionBy : std::uint8_t { Approvals, Workflow };

// One state, or a list of them, kept in the form given: a list of one is
// written back as a list.
using OneOrMany = std::variant<std::string, std::vector<std::string>>;

struct OneOrManyKind {
  using Value = OneOrMany;
  static ReadStatus read(const Json& value, OneOrMany& out);
  static void write_text(std::string& out, const OneOrMany& value);
  static Json tree(const OneOrMany& value);
};

struct Transition {
  OneOrMany from;
  std::string action;
  std::string to;
  std::optional<std::string> perm;
  std::optional<TransitionBy> by;
  bool note = false;
  std::optional<std::string> undo_action;

  bool operator==(const Transition&) const = default;
};

struct States {
  std::string initial;
  std::vector<std::string> list;
  std::vector<std::string> terminal;
  std::vector<Transition> transitions;
  std::vector<std::string> editable_in;

  bool operator==(const States&) const = default;
};

const WordList& word_list(WordTag<TransitionBy>);
const RecordShape& record_shape(RecordTag<Transition>);
const RecordShape& record_shape(RecordTag<States>);

// The first transition of that action (compared exactly), or null.
const Transition* find_transition(const States& states, std::string_view action);

// The states a transition leaves from, one state as a list of one.
std::vector<std::string> from_states(const Transition& transition);

}  // namespace tavoro::ext

/*
 * Describes params and choice options to the manifest code as constant tables: which JSON key
 * belongs to which member, of what kind it is and whether it must be present. The word_list and
 * record_shape overloads, picked by their tag argument, hand these tables out by reference.
 */
#include "ext/param.hpp"

#include <array>

namespace tavoro::ext {
namespace param_shape {

// In the order of the ParamType enumerators. Nothing else here pairs a word with its value, so a
// new type must be added at the same place in both.
constexpr std::array<std::string_view, 9> kParamTypeWords{"money",   "quantity", "percent",
                                                          "count",   "duration", "choice",
                                                          "boolean", "taxClass", "priceBasis"};

constexpr std::array kChoiceOptionKeys{
    required_key<&ChoiceOption::value, TextKind>("value"),
    required_key<&ChoiceOption::label, TextKind>("label"),
};

// The default must be given, but may be any JSON value.
constexpr std::array kParamKeys{
    required_key<&Param::id, TextKind>("id"),
    required_key<&Param::type, WordKind<ParamType>>("type"),
    required_key<&Param::default_value, AnyJsonKind>("default"),
    optional_key<&Param::min, AnyJsonKind>("min"),
    optional_key<&Param::max, AnyJsonKind>("max"),
    defaulted_key<&Param::options, RecordListKind<ChoiceOption>>("options", WhenDefault::LeftOut),
    optional_key<&Param::label, TextKind>("label"),
};

}  // namespace param_shape

const WordList& word_list(WordTag<ParamType>) {
  static constexpr WordList kList{"enum ParamType", param_shape::kParamTypeWords};
  return kList;
}

const RecordShape& record_shape(RecordTag<ChoiceOption>) {
  // Static, because a reference to it is returned.
  static constexpr RecordShape kShape{"struct ChoiceOption", param_shape::kChoiceOptionKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Param>) {
  static constexpr RecordShape kShape{"struct Param", param_shape::kParamKeys};
  return kShape;
}

// The result points into the caller's params and lasts no longer than they do.
const Param* find_param(std::span<const Param> params, std::string_view id) {
  for (const Param& param : params) {
    if (param.id == id) return &param;
  }
  return nullptr;
}

}  // namespace tavoro::ext

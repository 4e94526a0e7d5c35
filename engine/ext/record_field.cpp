/*
 * Describes record fields to the shared manifest code: the word lists of three enums and one table
 * of keys. The table's `fields` row refers back to the shape of Field itself, which is what lets
 * sub-fields nest.
 */
#include "ext/record_field.hpp"

#include <array>

namespace tavoro::ext {
namespace field_shape {

// The words are tied to the FieldType enumerators by position alone, so both lists must change
// together and in the same order. The two lists below follow the same rule.
constexpr std::array<std::string_view, 11> kFieldTypeWords{
    "text",    "longtext", "number", "quantity",   "money", "date",
    "boolean", "choice",   "link",   "attachment", "lines"};
constexpr std::array<std::string_view, 6> kFieldClassWords{"general", "cost", "identity",
                                                           "pay",     "bank", "health"};
constexpr std::array<std::string_view, 4> kTextPatternWords{"phone_ke", "kra_pin", "email",
                                                            "plate_ke"};

// A flag may be missing, which means false, and a false one is not written back. Unlike an
// optional key it doesn't accept null.
template <auto Member>
constexpr KeyShape flag(std::string_view name) {
  return defaulted_key<Member, BoolKind>(name, WhenDefault::LeftOut);
}

// The order of the rows fixes the order of written keys, the list in the unknown-field message and
// the positions of the array form. In `["n","number",null,true]` the fourth element is `required`,
// so a row put in the middle shifts the meaning of those after it.
constexpr std::array kFieldKeys{
    required_key<&Field::key, TextKind>("key"),
    required_key<&Field::type, WordKind<FieldType>>("type"),
    optional_key<&Field::label, TextKind>("label"),
    flag<&Field::required>("required"),
    flag<&Field::unique>("unique"),
    flag<&Field::index>("index"),
    flag<&Field::material>("material"),
    flag<&Field::system>("system"),
    flag<&Field::deprecated>("deprecated"),
    optional_key<&Field::field_class, WordKind<FieldClass>>("class"),
    optional_key<&Field::purpose, TextKind>("purpose"),
    optional_key<&Field::max, U32Kind>("max"),
    optional_key<&Field::pattern, WordKind<TextPattern>>("pattern"),
    optional_key<&Field::scale, U8Kind>("scale"),
    optional_key<&Field::to, TextKind>("to"),
    defaulted_key<&Field::options, RecordListKind<ChoiceOption>>("options", WhenDefault::LeftOut),
    defaulted_key<&Field::fields, RecordListKind<Field>>("fields", WhenDefault::LeftOut),
};

}  // namespace field_shape

const WordList& word_list(WordTag<FieldType>) {
  static constexpr WordList kList{"enum FieldType", field_shape::kFieldTypeWords};
  return kList;
}

const WordList& word_list(WordTag<FieldClass>) {
  static constexpr WordList kList{"enum FieldClass", field_shape::kFieldClassWords};
  return kList;
}

const WordList& word_list(WordTag<TextPattern>) {
  static constexpr WordList kList{"enum TextPattern", field_shape::kTextPatternWords};
  return kList;
}

const RecordShape& record_shape(RecordTag<Field>) {
  static constexpr RecordShape kShape{"struct Field", field_shape::kFieldKeys};
  return kShape;
}

}  // namespace tavoro::ext

/*
 * Ties the JSON keys of a record type and its small parts to struct members. A constant table per
 * struct pairs a key with a member and the kind that handles its value; a kind such as
 * RecordKind<Label> leads on to another struct's table. The overloads, picked by tag type, hand
 * the tables out as references to function statics, which stay valid for the whole run.
 */
#include "ext/record_type.hpp"

#include <array>

namespace tavoro::ext {
namespace record_type_shape {

// No enumerator stands beside a word, so position is the link: the words must keep DimMode's
// order, `line` at index 1 for DimMode::Line.
constexpr std::array<std::string_view, 3> kDimModeWords{"header", "line", "none"};

constexpr std::array kLabelKeys{
    required_key<&Label::one, TextKind>("one"),
    required_key<&Label::many, TextKind>("many"),
};

constexpr std::array kNumberingKeys{required_key<&Numbering::prefix, TextKind>("prefix")};

constexpr std::array kRecordPermsKeys{
    required_key<&RecordPerms::view, TextKind>("view"),
    required_key<&RecordPerms::edit, TextKind>("edit"),
};

constexpr std::array kDimsKeys{
    required_key<&Dims::branch, WordKind<DimMode>>("branch"),
    required_key<&Dims::department, WordKind<DimMode>>("department"),
    required_key<&Dims::project, WordKind<DimMode>>("project"),
};

// The order is part of the format: objects are written in it, and the array form reads by
// position, so `numbering` is element 2 and `display` element 9. Moving or inserting an entry
// changes both.
constexpr std::array kRecordTypeKeys{
    required_key<&RecordType::type, TextKind>("type"),
    required_key<&RecordType::label, RecordKind<Label>>("label"),
    optional_key<&RecordType::numbering, RecordKind<Numbering>>("numbering"),
    required_key<&RecordType::permissions, RecordKind<RecordPerms>>("permissions"),
    required_key<&RecordType::fields, RecordListKind<Field>>("fields"),
    optional_key<&RecordType::states, RecordKind<States>>("states"),
    optional_key<&RecordType::approval, RecordKind<Approval>>("approval"),
    optional_key<&RecordType::dims, RecordKind<Dims>>("dims"),
    optional_key<&RecordType::retention, TextKind>("retention"),
    required_key<&RecordType::display, TextKind>("display"),
};

}  // namespace record_type_shape

const WordList& word_list(WordTag<DimMode>) {
  static constexpr WordList kList{"enum DimMode", record_type_shape::kDimModeWords};
  return kList;
}

const RecordShape& record_shape(RecordTag<Label>) {
  static constexpr RecordShape kShape{"struct Label", record_type_shape::kLabelKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Numbering>) {
  static constexpr RecordShape kShape{"struct Numbering", record_type_shape::kNumberingKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<RecordPerms>) {
  static constexpr RecordShape kShape{"struct RecordPerms", record_type_shape::kRecordPermsKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Dims>) {
  static constexpr RecordShape kShape{"struct Dims", record_type_shape::kDimsKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<RecordType>) {
  static constexpr RecordShape kShape{"struct RecordType", record_type_shape::kRecordTypeKeys};
  return kShape;
}

const RecordType* find_record_type(std::span<const RecordType> records, std::string_view type) {
  for (const RecordType& record : records) {
    // Points into the caller's storage, so the result lasts only as long as those elements stay
    // where they are.
    if (record.type == type) return &record;
  }
  return nullptr;
}

}  // namespace tavoro::ext

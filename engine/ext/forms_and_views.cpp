/*
 * Supplies the key tables by which form groups, forms, navigation entries, views and exports are
 * read from a manifest and written back. A table row ties a struct member to its JSON key and to
 * the kind that converts it. The shared RecordKind and WordKind code reaches the tables through
 * the word_list and record_shape overloads, picked by tag type. Row order is part of the format:
 * it sets the order of written keys and the meaning of positions when a record is given as an
 * array.
 */
#include "ext/forms_and_views.hpp"

#include <array>

namespace tavoro::ext {
namespace forms_and_views_shape {

// Position is the only link to ViewKind: `list` stands at 0 for List and `board` at 1 for Board,
// so both must change together.
constexpr std::array<std::string_view, 2> kViewKindWords{"list", "board"};

constexpr std::array kFormGroupKeys{
    optional_key<&FormGroup::label, TextKind>("label"),
    required_key<&FormGroup::fields, TextListKind>("fields"),
};

constexpr std::array kFormKeys{
    required_key<&Form::record, TextKind>("record"),
    required_key<&Form::groups, RecordListKind<FormGroup>>("groups"),
};

constexpr std::array kNavKeys{
    required_key<&Nav::place, WordKind<Place>>("place"),
    required_key<&Nav::label, TextKind>("label"),
};

// An empty `filters` is not written, so a view given with `"filters":[]` comes back without the
// key.
constexpr std::array kViewKeys{
    required_key<&View::id, TextKind>("id"),
    required_key<&View::record, TextKind>("record"),
    required_key<&View::kind, WordKind<ViewKind>>("kind"),
    required_key<&View::columns, TextListKind>("columns"),
    defaulted_key<&View::filters, TextListKind>("filters", WhenDefault::LeftOut),
    optional_key<&View::nav, RecordKind<Nav>>("nav"),
};

constexpr std::array kExportDefKeys{
    required_key<&ExportDef::record, TextKind>("record"),
    optional_key<&ExportDef::date_field, TextKind>("dateField"),
};

}  // namespace forms_and_views_shape

const WordList& word_list(WordTag<ViewKind>) {
  static constexpr WordList kList{"enum ViewKind", forms_and_views_shape::kViewKindWords};
  return kList;
}

// The quoted name reaches authors in refusals, such as "expected struct View with 6 elements".
const RecordShape& record_shape(RecordTag<FormGroup>) {
  static constexpr RecordShape kShape{"struct FormGroup", forms_and_views_shape::kFormGroupKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Form>) {
  static constexpr RecordShape kShape{"struct Form", forms_and_views_shape::kFormKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Nav>) {
  static constexpr RecordShape kShape{"struct Nav", forms_and_views_shape::kNavKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<View>) {
  static constexpr RecordShape kShape{"struct View", forms_and_views_shape::kViewKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<ExportDef>) {
  static constexpr RecordShape kShape{"struct ExportDef", forms_and_views_shape::kExportDefKeys};
  return kShape;
}

}  // namespace tavoro::ext

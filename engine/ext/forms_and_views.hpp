// How people work with a block's records in the interface: the entry form of
// a record type (`forms`), its lists and boards with their place in the
// navigation (`views`), and which types can be exported by which date
// (`exports`). Names only; whether they resolve is the validator's to say.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ext/manifest_kinds.hpp"
#include "ext/place.hpp"

namespace tavoro::ext {

struct FormGroup {
  std::optional<std::string> label;  // none: the group shows without a heading
  std::vector<std::string> fields;   // field keys of the form's record type

  bool operator==(const FormGroup&) const = default;
};

struct Form {
  std::string record;  // a record type of this block
  std::vector<FormGroup> groups;

  bool operator==(const Form&) const = default;
};

// A board needs a record type with states.
enum class ViewKind : std::uint8_t { List, Board };

struct Nav {
  Place place = Place::Home;
  std::string label;

  bool operator==(const Nav&) const = default;
};

struct View {
  std::string id;
  std::string record;  // a record type of this block
  ViewKind kind = ViewKind::List;
  // Field keys or the built-in `number`, `state`, `created_at`, `created_by`.
  std::vector<std::string> columns;
  std::vector<std::string> filters;
  std::optional<Nav> nav;  // none keeps the view out of the navigation

  bool operator==(const View&) const = default;
};

struct ExportDef {
  std::string record;                     // a record type of this block
  std::optional<std::string> date_field;  // `dateField`; none: `created_at`

  bool operator==(const ExportDef&) const = default;
};

const WordList& word_list(WordTag<ViewKind>);
const RecordShape& record_shape(RecordTag<FormGroup>);
const RecordShape& record_shape(RecordTag<Form>);
const RecordShape& record_shape(RecordTag<Nav>);
const RecordShape& record_shape(RecordTag<View>);
const RecordShape& record_shape(RecordTag<ExportDef>);

}  // namespace tavoro::ext

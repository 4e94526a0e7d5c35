// The texts that put a record into its report group: its state, a choice's
// label, a detail's value, or the name of the document or record a link points
// at. A caller sees a linked name only when it could read that document
// itself; otherwise every such link falls into one plain group ("A customer").
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/registry.hpp"
#include "db/ext/report/xr_report.hpp"

namespace tavoro::db {
namespace {

// Where the name of a built-in document is read, and the method whose access
// the caller needs to see it.
struct LinkedNameSource {
  std::string_view kind;  // a kind, or a prefix ending in "."
  // Looked up by may_call, which applies the method's module and permission to the caller.
  std::string_view method;
  // Takes the linked id as its one parameter and must name its column n, the name readable_name
  // reads.
  std::string_view sql;
};

// The first match wins, so an entry whose kind falls under an earlier prefix would never be
// reached.
constexpr LinkedNameSource kLinkedNameSources[] = {
    {"contacts.customer", "listContacts", "SELECT name AS n FROM contacts WHERE id=?"},
    {"contacts.supplier", "listContacts", "SELECT name AS n FROM contacts WHERE id=?"},
    {"hr.employee", "employeeDirectory",
     "SELECT json_extract(data_json,'$.name') AS n FROM employees WHERE id=?"},
    {"money.account", "listAccounts", "SELECT name AS n FROM accounts WHERE id=?"},
    {"stock.item", "stockItems", "SELECT name AS n FROM stock_items WHERE id=?"},
    {"sales.invoice", "getInvoice", "SELECT number AS n FROM invoices WHERE id=?"},
    {"dimension.", "listDimensions", "SELECT name AS n FROM dimensions WHERE id=?"},
};

// "dimension.region" matches the "dimension." prefix, while "contacts.customer" has to match in
// full. The pointer refers to the constant table and stays valid; null means the kind has no
// readable name.
const LinkedNameSource* linked_name_source(std::string_view kind) {
  for (const LinkedNameSource& source : kLinkedNameSources) {
    const bool prefix = source.kind.ends_with('.');
    if (prefix ? kind.starts_with(source.kind) : kind == source.kind) return &source;
  }
  return nullptr;
}

std::string_view unnamed_link_label(std::string_view kind) {
  if (kind == "hr.employee") return "A team member";
  if (kind == "contacts.customer") return "A customer";
  if (kind == "contacts.supplier") return "A supplier";
  return "Other";
}

// The option's label for a choice's value; any other text as it is.
std::string choice_text(const ext::Field* field, const std::string& value) {
  // A null field means the groupBy name is not among the type's fields, so there are no options to
  // search. Options that share a label give the same text and so fall into one group.
  if (field != nullptr) {
    const auto option = std::ranges::find(field->options, value, &ext::ChoiceOption::value);
    if (option != field->options.end()) return option->label;
  }
  return value;
}

}  // namespace

std::string sentence_case_key(std::string_view key) {
  std::string text(key);
  std::ranges::replace(text, '_', ' ');
  // Raises just a first letter from a to z; any other first character stays as it is.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  return text;
}

// Answers whether the caller could call the method without calling it. An unknown method or a
// module that is off gives false before permissions are looked at. With no session actor there is
// no permission list to check, so the answer is then true.
core::Result<bool> XrReportGroups::may_call(std::string_view method) const {
  const core::MethodEntry* entry = core::find_method(method);
  if (entry == nullptr) return false;
  if (!entry->module.empty()) {
    const bool on = TAVORO_TRY(reads_.module_on(entry->module));
    if (!on) return false;
  }
  if (entry->permission.empty() || !ctx_.session_actor) return true;
  return std::ranges::find(ctx_.session_actor->permissions, entry->permission) !=
         ctx_.session_actor->permissions.end();
}

// An empty result means there is no name to show, whether the list is gone, access is denied, the
// record is missing or it has no display text. link_label treats these alike. Other failures come
// back as errors and stop the report.
core::Result<std::optional<std::string>> XrReportGroups::readable_name(std::string_view kind,
                                                                       const std::string& id) {
  using Name = std::optional<std::string>;
  if (kind.starts_with("x.")) {
    auto list = load_ext_list(ctx_, kind);
    if (!list) {
      // A link may outlive the list it points into, so a list that can't be found costs the name
      // and not the whole report.
      if (list.error().code == "NOT_FOUND") return Name();
      return std::unexpected(std::move(list).error());
    }
    // Applies the linked list's own view permission, which the caller may lack while seeing the
    // records that link to it.
    if (!ext_access_allowed(ctx_, list->installed, "xrGet", list->type.permissions.view))
      return Name();
    const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(ctx_, id));
    if (!row) return Name();
    // "number" is a reserved display value that means the record's own number; any other value is
    // the key of an input field.
    if (list->type.display == "number") return row->number;
    const auto shown = row->input.find(list->type.display);
    // A vehicle without a plate ends here, and link_label then shows its number, such as "V-2".
    if (shown == row->input.end() || !shown->is_string()) return Name();
    return Name(shown->get<std::string>());
  }
  const LinkedNameSource* source = linked_name_source(kind);
  if (source == nullptr) return Name();
  const bool allowed = TAVORO_TRY(may_call(source->method));
  if (!allowed) return Name();
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(ctx_.connection, source->sql, {id}));
  if (!row) return Name();
  return row_text(*row, "n");
}

// Labels are kept by kind and id, fallbacks included, so a vehicle linked from 500 trips is looked
// up once. A kept label reflects what the caller could see at the first lookup, so one object must
// serve one report for one caller.
core::Result<std::string> XrReportGroups::link_label(std::string_view kind, const std::string& id) {
  std::pair<std::string, std::string> key{std::string(kind), id};
  if (const auto known = labels_.find(key); known != labels_.end()) return known->second;
  const std::optional<std::string> name = TAVORO_TRY(readable_name(kind, id));
  std::string label;
  // An empty name counts as none, because the empty text already stands for records with no link.
  if (name && !name->empty()) {
    label = *name;
  } else {
    // An extension record keeps its number as its name; a failure to read it
    // leaves the plain group rather than failing the report.
    std::optional<std::string> number;
    if (kind.starts_with("x.")) {
      const auto row = load_xr_record(ctx_, id);
      if (row && *row) number = (*row)->number;
    }
    label = number ? *number : std::string(unnamed_link_label(kind));
  }
  // The key is moved from here, so nothing after this line may use it.
  labels_.emplace(std::move(key), label);
  return label;
}

// Every pass that doesn't fail adds exactly one text, so the key has the length and order of
// groupBy and lines up with headings(). A draft without a kind gives {"Draft", ""}.
core::Result<std::vector<std::string>> XrReportGroups::key_of(const XrRecord& record) {
  std::vector<std::string> key;
  for (const std::string& name : report_.group_by) {
    // Tested before the fields, here and in headings(), so "state" means the record's state even
    // if a field has that key.
    if (name == "state") {
      key.push_back(record.state ? sentence_case_key(*record.state) : std::string());
      continue;
    }
    const auto field = std::ranges::find(type_.fields, name, &ext::Field::key);
    const ext::Field* definition = field == type_.fields.end() ? nullptr : &*field;
    const auto value = record.fields.find(name);
    // A null value and a missing one fall into the same empty group.
    const bool has_value = value != record.fields.end() && !value->is_null();
    if (definition != nullptr && definition->type == ext::FieldType::Link && definition->to) {
      std::string label;
      // A record with no link keeps the empty label and stays apart from "A customer", which means
      // a link whose name can't be shown.
      if (has_value && value->is_string())
        label = TAVORO_TRY(link_label(*definition->to, value->get<std::string>()));
      key.push_back(std::move(label));
    } else if (!has_value) {
      key.emplace_back();
    } else if (value->is_string()) {
      key.push_back(choice_text(definition, value->get<std::string>()));
    } else {
      // Values that are not text, such as numbers and booleans, are grouped by their JSON text.
      std::string text = TAVORO_TRY(compact_json_text(*value));
      key.push_back(std::move(text));
    }
  }
  return key;
}

std::vector<std::string> XrReportGroups::headings() const {
  std::vector<std::string> headings;
  for (const std::string& name : report_.group_by) {
    const auto field = std::ranges::find(type_.fields, name, &ext::Field::key);
    if (name == "state") {
      headings.emplace_back("Stage");
    } else if (field != type_.fields.end() && field->label) {
      headings.push_back(*field->label);
    } else {
      // Reached for a field without a label or a name that is no field: "trip_date" becomes "Trip
      // date".
      headings.push_back(sentence_case_key(name));
    }
  }
  return headings;
}

}  // namespace tavoro::db

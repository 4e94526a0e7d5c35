#include "db/ai/read_projection.hpp"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <span>

#include "core/result.hpp"
#include "db/ai/actor.hpp"
#include "db/ai/aliases.hpp"
#include "db/ai/assistant_modes.hpp"
#include "db/ai/hidden_book_names.hpp"
#include "db/ai/read_scope.hpp"
#include "db/base/class_reads.hpp"
#include "db/base/record_members.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kPayrollMask = "Payroll";
constexpr std::string_view kAuditEventKind = "audit_event";

constexpr std::string_view kSecretKeys[] = {"cmckey",      "signkey",      "intrlkey",
                                            "password",    "secret",       "token",
                                            "accesstoken", "refreshtoken", "privatekey"};

// What is read by its keys' words: only the members a reply writes around its
// records (paging cursors, totals). A record's own members and a report's are
// read only as the domain that builds them declares them.
constexpr std::string_view kIdentifierKeys[] = {
    "phone",         "phonenumber",    "supplierphone", "bankaccount",    "bankaccountnumber",
    "accountnumber", "card",           "cardnumber",    "nationalid",     "nationalidnumber",
    "idnumber",      "identitynumber", "passport",      "passportnumber", "krapin",
    "nssf",          "nssfnumber",     "sha",           "shanumber",      "shifnumber",
    "nhifnumber"};

constexpr std::string_view kTextKeys[] = {
    "name",    "accountname", "customername", "suppliername", "employeename", "description",
    "details", "memo",        "note",         "notes",        "counterparty", "label"};

constexpr std::string_view kAmountKeys[] = {"amount",
                                            "total",
                                            "subtotal",
                                            "tax",
                                            "vat",
                                            "net",
                                            "gross",
                                            "paid",
                                            "amountpaid",
                                            "outstanding",
                                            "credited",
                                            "cost",
                                            "unitcost",
                                            "unitprice",
                                            "price",
                                            "discount",
                                            "taxable",
                                            "estimatedcost",
                                            "carryingvalue",
                                            "depreciation",
                                            "costminor",
                                            "netpay",
                                            "taxableearnings",
                                            "pensionableearnings",
                                            "owneroccupiedinterest",
                                            "deducted",
                                            "shortfall",
                                            "grosspay",
                                            "minimumamount",
                                            "totalincome",
                                            "totalexpenses",
                                            "profit",
                                            "balance",
                                            "debit",
                                            "credit",
                                            "budget",
                                            "actual",
                                            "variance",
                                            "basicpay",
                                            "basicamount",
                                            "itemamounts",
                                            "voluntarydeductions",
                                            "paye",
                                            "nssf",
                                            "shif",
                                            "sha",
                                            "ahl",
                                            "housing",
                                            "nita",
                                            "voluntary",
                                            "employercosts",
                                            "employercost",
                                            "tieri",
                                            "tierii",
                                            "employee",
                                            "employer",
                                            "deductible",
                                            "taxablepay",
                                            "taxbeforerelief",
                                            "personalrelief",
                                            "insurancerelief",
                                            "totaldeductions",
                                            "from",
                                            "upto"};

constexpr std::string_view kReportKindPrefix = "report:";

bool is_report_kind(std::string_view kind) {
  return kind.starts_with(kReportKindPrefix);
}

bool listed_key(std::span<const std::string_view> keys, std::string_view key) {
  return std::ranges::find(keys, key) != keys.end();
}

// Keys of the engine's replies are ASCII; other letters have no lower case in
// the lists, so they never match whatever their case.
std::string lower_key(std::string_view key) {
  std::string lower(key);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string redact_text(const AiProjection& projection, const std::string& text) {
  return core::shown_text(text, projection.names);
}

bool text_member_is(const core::Json& object, std::string_view key, std::string_view value) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() &&
         found->get_ref<const std::string&>() == value;
}

void hide_bank_details(core::Json& object) {
  const bool bank_method = text_member_is(object, "method", "bank_transfer") ||
                           text_member_is(object, "method", "mpesa_paybill") ||
                           text_member_is(object, "method", "mpesa_till");
  if (!text_member_is(object, "kind", "bank") && !bank_method) return;
  for (std::string_view key : {"account", "accountReference", "paybill", "till"}) {
    const auto found = object.find(key);
    if (found != object.end() && !found->is_null()) *found = kHiddenMarker;
  }
}

void mark_foreign_author(const AiProjection& projection, core::Json& object) {
  for (std::string_view key : {"createdBy", "updatedBy", "createdById", "requesterId"}) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) continue;
    if (found->get_ref<const std::string&>() == projection.acting_id) continue;
    object["foreign"] = true;
    return;
  }
}

void mask_payroll(core::Json& object) {
  for (std::string_view key : {"memo", "details", "description", "name"}) {
    const auto found = object.find(key);
    if (found != object.end()) *found = kPayrollMask;
  }
  object.erase("employeeId");
  object.erase("contactId");
  const auto lines = object.find("lines");
  if (lines == object.end() || !lines->is_array()) return;
  for (core::Json& line : *lines) {
    if (!line.is_object()) continue;
    line.erase("contactId");
    line["memo"] = kPayrollMask;
  }
}

void guard_payroll(const AiProjection& projection, core::Json& object) {
  const auto flag = object.find("privatePayroll");
  if (text_member_is(object, "source", "payroll")) {
    if (flag != object.end()) object.erase(flag);
    if (!projection.can_see_payroll) mask_payroll(object);
    return;
  }
  if (flag == object.end()) return;
  const bool private_line = flag->is_number_integer() && flag->get<std::int64_t>() == 1;
  object.erase(flag);
  if (private_line && !projection.can_see_payroll) mask_payroll(object);
}

core::Status alias_record_names(const AiProjection& projection, core::Json& object) {
  const bool employee = projection.kind == "employee";
  if (!employee && projection.kind != "contact") return {};
  const auto id = object.find("id");
  const auto name = object.find("name");
  if (id == object.end() || !id->is_string() || name == object.end() || !name->is_string()) {
    return {};
  }
  const std::string alias = TAVORO_TRY(alias_for_record(projection.books, projection.kind,
                                                        id->get_ref<const std::string&>(),
                                                        name->get_ref<const std::string&>()));
  object["name"] = alias;
  if (!employee) object["handle"] = alias;
  return {};
}

core::Result<core::Json> projected_money(const AiProjection& projection, const core::Json& value) {
  const bool beyond = value.is_number_unsigned() &&
                      value.get<std::uint64_t>() > static_cast<std::uint64_t>(core::kMaxSafeAmount);
  if (beyond) return std::unexpected(core::unsafe_amount());
  if (!projection.style) projection.style = TAVORO_TRY(projection.money_style(projection.books));
  return write_read_money(*projection.style, value.get<core::Amount>());
}

core::Status redact_member(const AiProjection& projection, core::Json& object,
                           const std::string& key, std::size_t depth) {
  const std::string lower = lower_key(key);
  core::Json& value = object[key];
  if (listed_key(kSecretKeys, lower)) {
    object.erase(key);
    return {};
  }
  // Inside a declared record the declaration has said what each member is.
  const bool keyed = !projection.within_declared;
  const bool identifier = keyed && listed_key(kIdentifierKeys, lower);
  if (identifier && ((lower != "nssf" && lower != "sha") || value.is_string())) {
    if (!value.is_null()) value = kHiddenMarker;
    return {};
  }
  if (keyed && listed_key(kTextKeys, lower) && value.is_string()) {
    value = redact_text(projection, value.get_ref<const std::string&>());
  }
  const bool stock_balance = key == "balance" && projection.kind == "stock_move";
  if (listed_key(kAmountKeys, lower) && !stock_balance && value.is_number_integer()) {
    value = TAVORO_TRY(projected_money(projection, value));
    return {};
  }
  if (lower == "itemamounts" && value.is_array()) {
    for (core::Json& item : value) {
      if (item.is_number_integer()) item = TAVORO_TRY(projected_money(projection, item));
    }
    return {};
  }
  return redact_for_assistant(projection, value, depth + 1);
}

// A record of a declared kind keeps only its declared members, each as its
// class and the reader's grants allow; the rest of the projection then reads
// what is left as it reads any record.
void keep_declared_members(const AiProjection& projection, core::Json& object,
                           std::span<const RecordMember> members, bool own);

void keep_nested_members(const AiProjection& projection, core::Json& value,
                         std::span<const RecordMember> members) {
  if (value.is_object()) {
    keep_declared_members(projection, value, members, false);
  } else if (value.is_array()) {
    for (core::Json& item : value) {
      if (item.is_object()) keep_declared_members(projection, item, members, false);
    }
  }
}

// A name-class member while names are not shared: a person's or business's
// name as its alias, any other part of one (a surname) hidden, and a name the
// book holds no alias for hidden too.
void hide_name(const AiProjection& projection, const std::string& key, core::Json& value) {
  if (value.is_null()) return;
  if (key == "name" && value.is_string()) {
    const std::string& name = value.get_ref<const std::string&>();
    std::string shown = redact_text(projection, name);
    if (shown != name) {
      value = std::move(shown);
      return;
    }
  }
  value = kHiddenMarker;
}

// `own`: the record's own members, not those of an object nested in it.
void keep_declared_members(const AiProjection& projection, core::Json& object,
                           std::span<const RecordMember> members, bool own) {
  std::vector<std::string> dropped;
  for (auto& [key, value] : object.items()) {
    const auto member = std::ranges::find(members, key, &RecordMember::key);
    if (member == members.end() ||
        !caller_reads_classes(projection.books, FieldClasses(member->field_class))) {
      dropped.push_back(key);
      continue;
    }
    // A contact's and an employee's own name and handle are their aliases already.
    const bool aliased = own && (key == "name" || key == "handle") &&
                         (projection.kind == "employee" || projection.kind == "contact");
    const bool hidden_name =
        member->shown == MemberShown::Name && !projection.names_shared && !aliased;
    if (member->shown == MemberShown::Never && !value.is_null()) {
      value = kHiddenMarker;
    } else if (hidden_name) {
      hide_name(projection, key, value);
    } else if (member->shown == MemberShown::Text && value.is_string()) {
      value = redact_text(projection, value.get_ref<const std::string&>());
    } else if (member->shown == MemberShown::Text && value.is_array()) {
      // A list of texts (a document's warnings) is read as each of its texts.
      for (core::Json& text : value) {
        if (text.is_string()) text = redact_text(projection, text.get_ref<const std::string&>());
      }
    } else if (member->shown == MemberShown::Nested) {
      keep_nested_members(projection, value, member->nested.empty() ? members : member->nested);
    }
  }
  for (const std::string& key : dropped) object.erase(key);
}

// A record, not the reply around it: its id is a member even where the stored
// record writes it null (an employee's own data).
bool is_record(const core::Json& object) {
  return object.contains("id");
}

core::Status redact_object(const AiProjection& projection, core::Json& object, std::size_t depth) {
  // An audit event's detail is the written record itself (a pay figure, an
  // override's reason, a bank account): the assistant reads what happened, when
  // and by whom, as the audit list's own projection shows it, never the payload.
  if (projection.kind == kAuditEventKind) object.erase("detail");
  hide_bank_details(object);
  for (std::string_view key : {"csv", "bytes", "dataUrl"}) object.erase(key);
  if (text_member_is(object, "kind", "mpesa") && object.contains("number")) {
    object["number"] = kHiddenMarker;
  }
  mark_foreign_author(projection, object);
  guard_payroll(projection, object);
  TAVORO_TRY(alias_record_names(projection, object));
  // A record of a kind its domain does not declare keeps no member: what is
  // not declared goes to no one.
  std::optional<std::span<const RecordMember>> members;
  if (!projection.within_declared && is_report_kind(projection.kind)) {
    // A report's outermost objects are its rows, or the report itself.
    const RecordMembers* kind = find_record_kind(projection.declared, projection.kind);
    members = kind != nullptr ? kind->members : std::span<const RecordMember>{};
  } else if (!projection.within_declared && projection.kind != kAiReportKind) {
    const RecordMembers* kind = find_record_kind(projection.declared, projection.kind);
    const bool whole = depth == 0 && kind != nullptr && kind->reply == RecordReply::Whole;
    if (is_record(object) || whole) {
      members = kind != nullptr ? kind->members : std::span<const RecordMember>{};
    }
  }
  if (members) keep_declared_members(projection, object, *members, true);
  const bool within = projection.within_declared;
  projection.within_declared = within || members.has_value();
  std::vector<std::string> keys;
  keys.reserve(object.size());
  for (const auto& item : object.items()) keys.push_back(item.key());
  core::Status done;
  for (const std::string& key : keys) {
    done = redact_member(projection, object, key, depth);
    if (!done) break;
  }
  projection.within_declared = within;
  return done;
}

// The reply's texts as they read, one after another: a name is searched in what
// the person wrote, not in the reply's JSON, where a quote or a backslash in it
// is escaped and would never be found.
void gather_texts(const core::Json& value, std::string& out) {
  if (value.is_string()) {
    out += value.get_ref<const std::string&>();
    out += '\n';
  } else if (value.is_structured()) {
    for (const core::Json& item : value) gather_texts(item, out);
  }
}

// The names of contacts and employees that the reply's text holds, however
// they are written there, with their aliases, longest name first. SQL tests
// each name against the reply's words (`tavoro_holds_name`), so only the names
// found are read out. An employee's name in what someone wrote (a memo "Float
// to ...") is a name like any other, whoever reads it: a reader without the
// payroll grant sees less of an employee, never more.
core::Result<core::HiddenNames> names_in_reply(BooksContext& books, const core::Json& reply) {
  std::string text;
  gather_texts(reply, text);
  const std::string words = core::folded_words(text);
  std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,name,'contact' AS kind FROM contacts WHERE name<>'' AND tavoro_holds_name(?,name)",
      {words}));
  std::vector<RowMap> employees = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id,json_extract(data_json,'$.name') AS name,'employee' AS kind,"
      "json_extract(data_json,'$.surname') AS surname,json_extract(data_json,'$.otherNames') AS "
      "other_names FROM employees WHERE tavoro_holds_name(?,json_extract(data_json,'$.name'),"
      "json_extract(data_json,'$.surname'),json_extract(data_json,'$.otherNames'))",
      {words}));
  std::ranges::move(employees, std::back_inserter(rows));
  struct FoundName {
    std::string name;
    std::string alias;
    bool person = false;
    std::string surname;
    std::string other_names;
  };
  std::vector<FoundName> found;
  for (const RowMap& row : rows) {
    const auto name = row_text(row, "name");
    if (!name || !*name || (*name)->empty()) continue;
    const std::string id = TAVORO_TRY(row_string(row, "id"));
    const std::string kind = TAVORO_TRY(row_string(row, "kind"));
    std::string alias = TAVORO_TRY(alias_for_record(books, kind, id, **name));
    RowPersonNames parts = row_person_names(row);
    found.push_back({**name, std::move(alias), kind == "employee", std::move(parts.surname),
                     std::move(parts.other_names)});
  }
  std::ranges::stable_sort(
      found, [](const auto& a, const auto& b) { return a.name.size() > b.name.size(); });
  core::HiddenNames names;
  for (FoundName& entry : found) {
    if (entry.person) {
      names.add_person({entry.name, entry.surname, entry.other_names}, std::move(entry.alias));
    } else {
      names.add_contact(entry.name, std::move(entry.alias));
    }
  }
  return names;
}

bool reader_sees_payroll(const BooksContext& books) {
  if (!books.session_actor) return true;
  return std::ranges::find(books.session_actor->permissions, "payroll.view") !=
         books.session_actor->permissions.end();
}

// A member of a change's record whose value the program writes from a closed
// set (its ids, hashes, statuses, classes, times): every other text, the
// records' values before and after, labels, titles and warnings, is free.
bool change_member_closed(std::string_view key) {
  constexpr std::string_view kClosed[] = {
      "id",           "status",    "class",       "classes",      "op",
      "kind",         "kinds",     "previewHash", "hash",         "mode",
      "currency",     "source",    "trusted",     "taintSources", "path",
      "method",       "at",        "date",        "state",        "outcome",
      "why",          "undoOf",    "undo_of",     "dedup_keys",   "completed_undo",
      "guard_method", "taxClass",  "taxCode",     "direction",    "amountBasis",
      "amount_basis", "frequency", "docKind",     "period",       "month"};
  if (key.ends_with("Id") || key.ends_with("Ids") || key.ends_with("At")) return true;
  return std::ranges::find(kClosed, key) != std::end(kClosed);
}

void hide_free_texts(const core::HiddenNames& names, core::Json& value, bool closed,
                     std::size_t depth) {
  if (depth > kMaxProjectionDepth) {
    value = nullptr;
    return;
  }
  if (value.is_string()) {
    if (!closed) value = core::shown_text(value.get_ref<const std::string&>(), names);
  } else if (value.is_array()) {
    for (core::Json& item : value) hide_free_texts(names, item, closed, depth + 1);
  } else if (value.is_object()) {
    for (auto& [key, member] : value.items()) {
      hide_free_texts(names, member, change_member_closed(key), depth + 1);
    }
  }
}

}  // namespace

std::string ai_report_kind(std::string_view method) {
  return std::string(kReportKindPrefix) + std::string(method);
}

core::Result<core::Json> ai_read_money(BooksContext& books, const AiMoneyStyle& money_style,
                                       core::Amount amount) {
  const core::CurrencyStyle style = TAVORO_TRY(money_style(books));
  return write_read_money(style, amount);
}

core::Status redact_for_assistant(const AiProjection& projection, core::Json& value,
                                  std::size_t depth) {
  if (depth > kMaxProjectionDepth) {
    return std::unexpected(
        core::too_large("This record has too much nested detail. Request a concise view."));
  }
  if (value.is_array()) {
    for (core::Json& item : value) TAVORO_TRY(redact_for_assistant(projection, item, depth + 1));
    return {};
  }
  if (value.is_object()) return redact_object(projection, value, depth);
  return {};
}

core::Result<core::Json> ai_project_read(BooksContext& books, const AiMoneyStyle& money_style,
                                         std::span<const RecordMembers> declared,
                                         std::string_view kind, core::Json reply) {
  const std::string acting_id = TAVORO_TRY(ai_actor_id(books));
  const bool can_see_payroll = reader_sees_payroll(books);
  const AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  AiProjection projection{books,           money_style, declared,          kind, acting_id,
                          can_see_payroll, {},          prefs.share_names, {},   false};
  // A report no one declared hands nothing on, not even a figure outside its rows.
  const bool undeclared_report =
      is_report_kind(kind) && find_record_kind(declared, kind) == nullptr;
  if (undeclared_report) return core::Json::object();
  if (!prefs.share_names) {
    projection.names = TAVORO_TRY(names_in_reply(books, reply));
  }
  TAVORO_TRY(redact_for_assistant(projection, reply, 0));
  return reply;
}

core::Result<core::Json> ai_project_change(BooksContext& books, core::Json reply) {
  const AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  core::HiddenNames names;
  if (!prefs.share_names) names = TAVORO_TRY(names_in_reply(books, reply));
  hide_free_texts(names, reply, false, 0);
  return reply;
}

}  // namespace tavoro::db

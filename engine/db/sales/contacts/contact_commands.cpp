// listContacts and upsertContact: the argument readers and the list query.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/sales/contacts/contact_balances.hpp"
#include "db/sales/contacts/contacts.hpp"

namespace tavoro::db {
namespace {

constexpr auto as_contact_kind = core::as_word<ContactKind, kContactKindWords>;

// ContactInput as the walk reads it; the three clearable texts are told apart
// from absence afterwards, since the walk reads a null member as absent.
struct ContactInputMembers {
  std::optional<std::uint32_t> payment_terms_days;
  std::optional<std::string> id;
  std::optional<ContactKind> kind;
  std::optional<std::string> name;
  std::optional<std::string> tax_id;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> external_ref;
};

constexpr auto record_fields(core::RecordTag<ContactInputMembers>) {
  using R = ContactInputMembers;
  return core::fields(
      core::member<&R::payment_terms_days, core::as_int<std::uint32_t>>("paymentTermsDays"),
      core::member<&R::id, core::as_identifier>("id"),
      core::member<&R::kind, as_contact_kind>("kind"),
      core::member<&R::name, core::as_text>("name"),
      core::member<&R::tax_id, core::as_text>("taxId"),
      core::member<&R::phone, core::as_text>("phone"),
      core::member<&R::email, core::as_text>("email"),
      core::member<&R::external_ref, core::as_text>("externalRef"));
}

// The kind and search a list screen gives; or the contacts of these ids, or
// of this name regardless of case, which a change reads of what it names.
struct ContactFilter {
  std::optional<ContactKind> kind;
  std::optional<std::string> search;
  std::optional<std::vector<std::string>> ids;
  std::optional<std::string> name;
};

constexpr auto record_fields(core::RecordTag<ContactFilter>) {
  using R = ContactFilter;
  return core::fields(core::member<&R::kind, as_contact_kind>("kind"),
                      core::member<&R::search, core::as_text>("search"),
                      core::member<&R::ids, core::as_text_list>("ids"),
                      core::member<&R::name, core::as_text>("name"));
}

constexpr std::string_view kContactSelect =
    "SELECT * FROM contacts WHERE (?1 IS NULL OR kind=?1 OR (?1<>'both' AND kind='both')) AND "
    "(?2 IS NULL OR name LIKE ?2 ESCAPE '\\' OR phone LIKE ?2 ESCAPE '\\' OR email LIKE ?2 "
    "ESCAPE '\\' OR tax_id LIKE ?2 ESCAPE '\\')";

// The statement of the list: a narrow read finds its contacts by their key,
// or by the name's index, the kind then only a condition on them.
core::Result<std::pair<std::string, std::vector<SqlValue>>> contact_list_query(
    const ContactFilter& filter, const SqlValue& kind, const SqlValue& pattern) {
  TAVORO_TRY(require_ids_alone(filter.ids, filter.search || filter.name, "contacts",
                               "a name or a search"));
  if (filter.name && filter.search) {
    return std::unexpected(core::invalid_input("Give the contact's name or a search, not both"));
  }
  std::string sql(kContactSelect);
  std::vector<SqlValue> params{kind, pattern};
  if (filter.ids) {
    sql += " AND id IN (SELECT value FROM json_each(?3))";
    SqlValue ids = TAVORO_TRY(named_ids_param(*filter.ids));
    params.push_back(std::move(ids));
  } else if (filter.name) {
    sql += " AND name=?3 COLLATE NOCASE";
    params.emplace_back(std::string(trim_white_space(*filter.name)));
  }
  sql += " ORDER BY name COLLATE NOCASE,rowid";
  return std::pair{std::move(sql), std::move(params)};
}

TextChange contact_text_member(const core::Json& argument, std::string_view key,
                               std::optional<std::string> text) {
  if (!argument.contains(key)) return std::nullopt;
  return TextChange(std::move(text));
}

core::Result<ContactInput> read_contact_input(const core::Json& argument) {
  ContactInputMembers read = TAVORO_TRY(core::read_checked_record<ContactInputMembers>(argument));
  ContactInput input;
  input.payment_terms_days = read.payment_terms_days;
  input.id = std::move(read.id);
  input.kind = read.kind;
  input.name = std::move(read.name);
  input.tax_id = contact_text_member(argument, "taxId", std::move(read.tax_id));
  input.phone = contact_text_member(argument, "phone", std::move(read.phone));
  input.email = contact_text_member(argument, "email", std::move(read.email));
  input.external_ref = std::move(read.external_ref);
  return input;
}

// The search as a LIKE pattern that matches its text literally, anywhere.
std::string contact_search_pattern(std::string_view text) {
  std::string pattern = "%";
  for (const char c : text) {
    if (c == '\\' || c == '%' || c == '_') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

core::Result<core::Json> list_contacts_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  ContactFilter filter;
  if (!argument.is_null()) filter = TAVORO_TRY(core::read_checked_record<ContactFilter>(argument));
  const SqlValue kind =
      filter.kind ? SqlValue(std::string(contact_kind_word(*filter.kind))) : SqlValue();
  const std::string_view search = filter.search ? trim_white_space(*filter.search) : "";
  const SqlValue pattern = search.empty() ? SqlValue() : SqlValue(contact_search_pattern(search));
  core::Json contacts = core::Json::array();
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    const Contact contact = TAVORO_TRY(read_contact_row(books, row));
    contacts.push_back(contact_json(contact));
    return RowFlow::Continue;
  };
  const auto [sql, params] = TAVORO_TRY(contact_list_query(filter, kind, pattern));
  TAVORO_TRY(query_each_row(books.connection, sql, params, add));
  return contacts;
}

core::Result<core::Json> upsert_contact_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const ContactInput input = TAVORO_TRY(read_contact_input(argument_at(args, 0)));
  const Contact contact = TAVORO_TRY(upsert_contact(books, input, ContactShapes::Checked));
  return contact_json(contact);
}

}  // namespace

BindingTable contact_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"listContacts", list_contacts_body},
      {"upsertContact", upsert_contact_body},
      {"contactBalances", contact_balances_body},
  };
  return kBindings;
}

}  // namespace tavoro::db

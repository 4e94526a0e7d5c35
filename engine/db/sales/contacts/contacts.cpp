#include "db/sales/contacts/contacts.hpp"

#include <limits>
#include <nlohmann/json.hpp>
#include <variant>

#include "core/actor.hpp"
#include "core/email_address.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/optional_json.hpp"
#include "core/phone_number.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/external_ref.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"
#include "db/sales/documents/document_ids.hpp"
#include "db/sales/external_refs/external_ref_digest.hpp"
#include "pack-ke/purchase_evidence.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kContactTextBytes = 256;
constexpr std::uint32_t kMaxPaymentTermsDays = 3650;

std::string contact_actor_id(const BooksContext& books) {
  return core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
}

// Trimmed; nothing left reads as none.
std::optional<std::string> contact_text_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// A tax PIN is compared and printed without the spaces people type into it.
std::optional<std::string> normalised_tax_id(const std::optional<std::string>& text) {
  const std::optional<std::string> trimmed = contact_text_or_none(text);
  if (!trimmed) return std::nullopt;
  std::string out;
  std::size_t pos = 0;
  while (pos < trimmed->size()) {
    const core::DecodedChar decoded = core::decode_utf8(*trimmed, pos);
    if (!core::is_unicode_white_space(decoded.code_point)) {
      for (std::size_t i = 0; i < decoded.length_bytes; ++i) {
        const char c = (*trimmed)[pos + i];
        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
      }
    }
    pos += decoded.length_bytes;
  }
  return out;
}

std::optional<std::string> contact_text_after(const TextChange& change,
                                              const std::optional<std::string>& kept) {
  return change ? *change : kept;
}

// The input as read, for its digest: the members given, texts as sent, a
// cleared text as null.
core::Json contact_input_json(const ContactInput& input,
                              const std::optional<std::string>& external_ref) {
  core::Json out = core::Json::object();
  if (input.payment_terms_days) out["paymentTermsDays"] = *input.payment_terms_days;
  if (input.id) out["id"] = *input.id;
  if (input.kind) out["kind"] = std::string(contact_kind_word(*input.kind));
  if (input.name) out["name"] = *input.name;
  const std::pair<std::string_view, const TextChange*> texts[] = {
      {"taxId", &input.tax_id}, {"phone", &input.phone}, {"email", &input.email}};
  for (const auto& [key, change] : texts) {
    if (*change) out[std::string(key)] = **change ? core::Json(***change) : core::Json(nullptr);
  }
  if (external_ref) out["externalRef"] = *external_ref;
  return out;
}

}  // namespace

std::string_view contact_kind_word(ContactKind kind) {
  return core::enum_word(kContactKindWords, kind);
}

std::optional<ContactKind> parse_contact_kind(std::string_view word) {
  return core::parse_enum_word<ContactKind>(kContactKindWords, word);
}

core::Result<Contact> read_contact_row(const BooksContext& books, const RowMap& row) {
  Contact contact;
  const std::string_view origin = TAVORO_TRY(row_str(row, "origin"));
  contact.origin = std::string(origin);
  const std::string_view created_by = TAVORO_TRY(row_str(row, "created_by"));
  const std::string_view updated_by = TAVORO_TRY(row_str(row, "updated_by"));
  const std::string actor = contact_actor_id(books);
  contact.foreign = created_by != actor || updated_by != actor;
  const std::int64_t terms = TAVORO_TRY(row_int(row, "payment_terms_days"));
  if (terms < 0 || terms > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  contact.payment_terms_days = static_cast<std::uint32_t>(terms);
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  contact.id = std::string(id);
  if (!core::check_identifier(contact.id)) return std::unexpected(core::storage_error());
  const std::string_view kind = TAVORO_TRY(row_str(row, "kind"));
  const std::optional<ContactKind> parsed = parse_contact_kind(kind);
  if (!parsed) return std::unexpected(core::storage_error());
  contact.kind = *parsed;
  const std::string_view name = TAVORO_TRY(row_str(row, "name"));
  contact.name = std::string(name);
  contact.tax_id = TAVORO_TRY(row_text(row, "tax_id"));
  contact.phone = TAVORO_TRY(row_text(row, "phone"));
  contact.email = TAVORO_TRY(row_text(row, "email"));
  return contact;
}

core::Result<Contact> get_contact(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM contacts WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kContactNotFound));
  Contact contact = TAVORO_TRY(read_contact_row(books, *row));
  return contact;
}

namespace {

// The steps of upsert_contact after the reference's text check, run inside its
// write so that what they check still holds when the row is written.
// The phone and tax PIN the input sets, in the shapes the business's own
// details must have: the checks after the length and email checks, so the
// first broken rule is the one named.
core::Status check_contact_shapes(BooksContext& books, const std::optional<std::string>& tax_id,
                                  const std::optional<std::string>& phone) {
  if (phone && !core::is_phone_number(*phone)) {
    return std::unexpected(core::invalid_input("Enter a phone number, like 0712 345 678"));
  }
  if (!tax_id) return {};
  const std::optional<std::string> pack = TAVORO_TRY(company_pack_id(books));
  if (pack == "ke" && !pack_ke::is_kra_pin(*tax_id)) {
    return std::unexpected(
        core::invalid_input("A KRA PIN looks like P051234567X (letter, 9 digits, letter)"));
  }
  return {};
}

core::Result<Contact> upsert_contact_row(BooksContext& books, const ContactInput& input,
                                         const std::optional<std::string>& external_ref,
                                         ContactShapes shapes) {
  std::optional<Contact> existing;
  std::string digest;
  if (input.id) {
    existing = TAVORO_TRY(get_contact(books, *input.id));
  } else if (external_ref) {
    digest = TAVORO_TRY(argument_digest(contact_input_json(input, external_ref)));
    const std::optional<RowMap> held = TAVORO_TRY(query_first_row(
        books.connection, "SELECT * FROM contacts WHERE external_ref=?", {*external_ref}));
    if (held) {
      // The same call again answers the contact it made; another call under the
      // reference is a caller's mistake, not a change to the contact.
      TAVORO_TRY(check_external_ref_digest(books, "contact", *external_ref, digest,
                                           "This externalRef belongs to a different contact"));
      Contact contact = TAVORO_TRY(read_contact_row(books, *held));
      return contact;
    }
  }

  const std::string name_given = input.name ? *input.name : existing ? existing->name : "";
  TAVORO_TRY(check_required_text(name_given, kContactTextBytes, "Enter the contact's name"));
  std::optional<ContactKind> kind = input.kind;
  if (!kind && existing) kind = existing->kind;
  if (!kind) return std::unexpected(core::invalid_input("Choose customer, supplier or both"));
  const std::uint32_t terms = input.payment_terms_days ? *input.payment_terms_days
                              : existing               ? existing->payment_terms_days
                                                       : 0;
  // A contact made with a reference gets the id every device derives from it.
  std::string id;
  if (existing) {
    id = existing->id;
  } else {
    id = TAVORO_TRY(new_document_id(books, "contact", external_ref));
  }
  const std::string name(trim_white_space(name_given));
  const std::optional<std::string> tax_id = normalised_tax_id(
      contact_text_after(input.tax_id, existing ? existing->tax_id : std::nullopt));
  const std::optional<std::string> phone = contact_text_or_none(
      contact_text_after(input.phone, existing ? existing->phone : std::nullopt));
  const std::optional<std::string> email = contact_text_or_none(
      contact_text_after(input.email, existing ? existing->email : std::nullopt));
  if (terms > kMaxPaymentTermsDays) {
    return std::unexpected(core::invalid_input("Payment terms must be at most 3,650 days"));
  }
  for (const std::optional<std::string>* text : {&tax_id, &phone, &email}) {
    if (*text) TAVORO_TRY(check_text_limit(**text, kContactTextBytes));
  }
  if (email && !core::is_valid_email(*email)) {
    return std::unexpected(core::invalid_input("Enter a valid email address"));
  }
  if (shapes == ContactShapes::Checked) {
    // Only what the input sets: a kept value is the record's own.
    TAVORO_TRY(check_contact_shapes(books, input.tax_id ? tax_id : std::nullopt,
                                    input.phone ? phone : std::nullopt));
  }

  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO contacts(id,kind,name,tax_id,phone,email,payment_terms_days,created_by,"
      "updated_by) VALUES(?,?,?,?,?,?,?,?8,?8) ON CONFLICT(id) DO UPDATE SET "
      "kind=excluded.kind,name=excluded.name,tax_id=excluded.tax_id,phone=excluded.phone,"
      "email=excluded.email,payment_terms_days=excluded.payment_terms_days,"
      "updated_by=excluded.updated_by",
      {id, std::string(contact_kind_word(*kind)), name, sql_optional_text(tax_id),
       sql_optional_text(phone), sql_optional_text(email), static_cast<std::int64_t>(terms),
       contact_actor_id(books)}));
  if (!existing && external_ref) {
    TAVORO_TRY(sql_execute(books.connection, "UPDATE contacts SET external_ref=? WHERE id=?",
                           {*external_ref, id}));
    TAVORO_TRY(keep_external_ref_digest(books, "contact", *external_ref, digest));
  }
  Contact stored = TAVORO_TRY(get_contact(books, id));
  return stored;
}

}  // namespace

core::Result<Contact> upsert_contact(BooksContext& books, const ContactInput& input,
                                     ContactShapes shapes) {
  const std::optional<std::string> external_ref = TAVORO_TRY(parse_external_ref(
      input.external_ref ? std::optional<std::string_view>(*input.external_ref) : std::nullopt));
  std::optional<Contact> stored;
  const auto body = [&](BooksContext& inner) -> core::Status {
    stored = TAVORO_TRY(upsert_contact_row(inner, input, external_ref, shapes));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return std::move(*stored);
}

core::Result<CustomerChoice> find_or_create_customer(
    BooksContext& books, const std::optional<std::string>& contact_id,
    const std::optional<std::string>& customer_name) {
  const std::optional<std::string> typed = contact_text_or_none(customer_name);
  Contact contact;
  if (contact_id) {
    contact = TAVORO_TRY(get_contact(books, *contact_id));
  } else {
    if (!typed) return std::unexpected(core::invalid_input(kEnterCustomerName));
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT * FROM contacts WHERE name=? COLLATE NOCASE ORDER BY rowid LIMIT 1", {*typed}));
    if (row) {
      contact = TAVORO_TRY(read_contact_row(books, *row));
    } else {
      ContactInput fresh;
      fresh.kind = ContactKind::Customer;
      fresh.name = *typed;
      contact = TAVORO_TRY(upsert_contact(books, fresh));
    }
  }
  if (contact.kind == ContactKind::Supplier) {
    TAVORO_TRY(
        sql_execute(books.connection, "UPDATE contacts SET kind='both' WHERE id=?", {contact.id}));
    contact.kind = ContactKind::Both;
  }
  // The name is checked as given, before trimming, as every typed text is.
  const std::string printed = customer_name && typed ? *customer_name : contact.name;
  TAVORO_TRY(check_required_text(printed, kContactTextBytes, kEnterCustomerName));
  return CustomerChoice{std::move(contact), std::string(trim_white_space(printed))};
}

core::Json contact_json(const Contact& contact) {
  core::Json out = core::Json::object();
  out["origin"] = contact.origin;
  out["foreign"] = contact.foreign;
  out["paymentTermsDays"] = contact.payment_terms_days;
  out["id"] = contact.id;
  out["kind"] = std::string(contact_kind_word(contact.kind));
  out["name"] = contact.name;
  out["taxId"] = core::optional_json(contact.tax_id);
  out["phone"] = core::optional_json(contact.phone);
  out["email"] = core::optional_json(contact.email);
  return out;
}

}  // namespace tavoro::db

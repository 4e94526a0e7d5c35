// The register of counterparties that every sales and purchases document names:
// the Contact record as readers see it, its write with the checks that keep the
// register clean, and the step that turns a sales document's customer field (a
// chosen contact or a typed name) into a contact.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

inline constexpr std::string_view kContactNotFound = "Contact not found";
inline constexpr std::string_view kEnterCustomerName = "Enter the customer's name";

enum class ContactKind : std::uint8_t { Customer, Supplier, Both };

inline constexpr std::array<std::string_view, 3> kContactKindWords = {"customer", "supplier",
                                                                      "both"};

std::string_view contact_kind_word(ContactKind kind);
std::optional<ContactKind> parse_contact_kind(std::string_view word);

struct Contact {
  std::string origin;  // "manual" or "import"
  // Created or last written by someone other than the acting user; worked out
  // at every read, so one row may read differently for two users.
  bool foreign = false;
  std::uint32_t payment_terms_days = 0;
  std::string id;
  ContactKind kind = ContactKind::Customer;
  std::string name;
  std::optional<std::string> tax_id;
  std::optional<std::string> phone;
  std::optional<std::string> email;

  bool operator==(const Contact&) const = default;
};

// A text field of a change: absent keeps the stored value, null (an empty inner
// value) clears it, a text sets it.
using TextChange = std::optional<std::optional<std::string>>;

struct ContactInput {
  std::optional<std::uint32_t> payment_terms_days;
  std::optional<std::string> id;
  std::optional<ContactKind> kind;
  std::optional<std::string> name;
  TextChange tax_id;
  TextChange phone;
  TextChange email;
  std::optional<std::string> external_ref;

  bool operator==(const ContactInput&) const = default;
};

// The customer of a sales document: its contact and the name printed on it.
struct CustomerChoice {
  Contact contact;
  std::string customer_name;  // trimmed

  bool operator==(const CustomerChoice&) const = default;
};

// A `SELECT *` row of contacts, `foreign` against the acting user. A column
// that breaks its rule (terms beyond 32 bits, an id that is not one, an unknown
// kind) is STORAGE_ERROR.
core::Result<Contact> read_contact_row(const BooksContext& books, const RowMap& row);

// INVALID_INPUT "Contact not found" when no contact has the id.
core::Result<Contact> get_contact(BooksContext& books, std::string_view id);

// Whether the phone and tax PIN the input sets must have their shapes. What a
// person types is checked as the business's own details are (a tax invoice
// prints the PIN); records brought across from other products, or named in
// passing on a document, keep what they hold.
enum class ContactShapes { Kept, Checked };

// Creates or changes one contact and answers it as stored; the first failed
// check ends it with nothing written. Runs in its own write transaction (a
// nested level inside the caller's).
core::Result<Contact> upsert_contact(BooksContext& books, const ContactInput& input,
                                     ContactShapes shapes = ContactShapes::Kept);

// The chosen contact, else the oldest contact of the typed name (letter case
// aside), else a new customer of that name. A supplier is widened to `both`.
// Writes on the caller's open write transaction, so whatever it widens or
// creates stands or falls with the caller's document.
core::Result<CustomerChoice> find_or_create_customer(
    BooksContext& books, const std::optional<std::string>& contact_id,
    const std::optional<std::string>& customer_name);

// The record's JSON object, keys in the interface's order.
core::Json contact_json(const Contact& contact);

// listContacts, upsertContact and contactBalances.
BindingTable contact_bindings();

}  // namespace tavoro::db

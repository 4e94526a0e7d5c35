/*
 * Reads, checks and stores how one supplier is paid, keeping the record as JSON text in a single
 * row per contact. One reader turns JSON into the record both for a caller's argument and for
 * stored text, and one table of the seven texts drives both writing and checking, so the two
 * cannot disagree on names or order. A save checks first, then upserts the row, then writes the
 * audit event, and relies on its caller to hold the write transaction. A read falls back to the
 * default record when nothing is stored.
 */
#include "db/purchases/details/supplier_payment_details.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/sales/contacts/contacts.hpp"

namespace tavoro::db {

namespace {

// The one audit action for both ways in: a single save, and each row of a CSV import.
const AuditAction kAuditSupplierPaymentDetails{"supplier.payment_details", kAuditOpen};

}  // namespace

constexpr auto record_fields(core::RecordTag<SupplierPaymentDetails>) {
  using D = SupplierPaymentDetails;
  using core::as_text;
  using core::member;
  using core::Presence;
  // An absent optional text leaves its member at the empty default, while `contactId` and `method`
  // must be there.
  return core::fields(
      member<&D::contact_id, core::as_identifier>("contactId"),
      member<&D::method, pack_ke::read_payment_method_value>("method"),
      member<&D::bank, as_text>("bank", Presence::Optional),
      member<&D::branch, as_text>("branch", Presence::Optional),
      member<&D::account, as_text>("account", Presence::Optional),
      member<&D::account_name, as_text>("accountName", Presence::Optional),
      member<&D::paybill, as_text>("paybill", Presence::Optional),
      member<&D::till, as_text>("till", Presence::Optional),
      member<&D::account_reference, as_text>("accountReference", Presence::Optional));
}

namespace {

struct DetailText {
  std::string_view key;
  // A pointer to a const member, so the table can read a record but never change one.
  const std::string SupplierPaymentDetails::*text;
};

// The seven texts in record order, as they are checked and written.
constexpr std::array<DetailText, 7> kDetailTexts = {{
    {"bank", &SupplierPaymentDetails::bank},
    {"branch", &SupplierPaymentDetails::branch},
    {"account", &SupplierPaymentDetails::account},
    {"accountName", &SupplierPaymentDetails::account_name},
    {"paybill", &SupplierPaymentDetails::paybill},
    {"till", &SupplierPaymentDetails::till},
    {"accountReference", &SupplierPaymentDetails::account_reference},
}};

}  // namespace

core::Json serialize_supplier_payment_details(const SupplierPaymentDetails& details) {
  core::Json out = core::Json::object();
  out["contactId"] = details.contact_id;
  out["method"] = pack_ke::payment_method_word(details.method);
  for (const DetailText& text : kDetailTexts) out[std::string(text.key)] = details.*text.text;
  return out;
}

core::Result<SupplierPaymentDetails> read_supplier_payment_details(const core::Json& value) {
  // The texts are never null: an empty text is what "not given" is.
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      // Refuses a null under any key, before the record reader decides which keys it knows.
      if (member.is_null()) return std::unexpected(core::fields_error());
    }
  }
  return core::read_record<SupplierPaymentDetails>(value);
}

core::Result<SupplierPaymentDetails> get_supplier_payment_details(BooksContext& books,
                                                                  std::string_view contact_id) {
  // Looked up first so that an unknown id answers "Contact not found" instead of an empty bank
  // transfer.
  const Contact contact = TAVORO_TRY(get_contact(books, contact_id));
  const SqlValue stored = TAVORO_TRY(query_scalar(
      books.connection, "SELECT details_json FROM supplier_payment_details WHERE contact_id=?",
      {std::string(contact_id)}));
  SupplierPaymentDetails details;
  details.contact_id = contact.id;
  const std::string* text = std::get_if<std::string>(&stored);
  // No stored text leaves the defaults: a bank transfer with the contact's id and seven empty
  // texts.
  if (text == nullptr) return details;
  auto parsed = core::parse_json_refusing_duplicates(*text);
  if (!parsed) return std::unexpected(core::storage_error());
  if (parsed->is_null()) return details;
  auto read = read_supplier_payment_details(*parsed);
  // The reader's INVALID_INPUT would blame the caller's argument; here the bad text came from the
  // book, so it becomes STORAGE_ERROR.
  if (!read) return std::unexpected(core::storage_error());
  return std::move(*read);
}

std::vector<std::string_view> missing_payment_details(const SupplierPaymentDetails& details) {
  std::vector<std::string_view> missing;
  // A bank transfer holding only the bank "KCB" yields `account` and `accountName`; the branch is
  // not asked for.
  const auto need = [&](std::string_view key, const std::string& text) {
    if (text.empty()) missing.push_back(key);
  };
  switch (details.method) {
    case pack_ke::PaymentMethod::BankTransfer:
      need("bank", details.bank);
      need("account", details.account);
      need("accountName", details.account_name);
      break;
    case pack_ke::PaymentMethod::MpesaPaybill:
      need("paybill", details.paybill);
      need("accountReference", details.account_reference);
      break;
    case pack_ke::PaymentMethod::MpesaTill:
      need("till", details.till);
      break;
    case pack_ke::PaymentMethod::Cheque:
    case pack_ke::PaymentMethod::Cash:
      break;
  }
  return missing;
}

core::Status save_supplier_payment_details(BooksContext& books,
                                           const SupplierPaymentDetails& details) {
  // Only the refusal matters here: a row must not be stored for a contact that does not exist.
  TAVORO_TRY(get_contact(books, details.contact_id));
  for (const DetailText& text : kDetailTexts) {
    const std::string& value = details.*text.text;
    // Length is checked before control characters, text by text, so a bank of 257 bytes answers
    // ahead of a line feed in the till.
    TAVORO_TRY(check_text_limit(value, kMostPaymentDetailTextBytes));
    if (core::holds_control_character(value)) {
      return std::unexpected(core::invalid_input(kPaymentDetailsControlCharacters));
    }
  }
  const std::string json =
      TAVORO_TRY(compact_json_text(serialize_supplier_payment_details(details)));
  // The conflict branch swaps the whole JSON text, so a till saved earlier is gone if the new
  // record leaves it empty.
  TAVORO_TRY(
      sql_execute(books.connection,
                  "INSERT INTO supplier_payment_details(contact_id,details_json) VALUES(?,?) "
                  "ON CONFLICT(contact_id) DO UPDATE SET details_json=excluded.details_json",
                  {details.contact_id, json}));
  // The event names the contact but not the details. A failure here is returned, so the caller can
  // drop the row together with it.
  TAVORO_TRY(write_audit_log(books, kAuditSupplierPaymentDetails,
                             core::Json{{"contactId", details.contact_id}}));
  return {};
}

}  // namespace tavoro::db

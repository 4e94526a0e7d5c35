/*
 * Converts KRA's signature data between JSON and EtimsSigned. Reading is driven by the two field
 * tables, with the tax lines' table nested in the signature's, and serves both stored text and an
 * argument already parsed. Writing spells the keys out by hand, so a key added, renamed or dropped
 * has to change in the table and in the serializer alike.
 */
#include "db/tax_links/etims_signed.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/strict_json.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<TaxSummary>) {
  using R = TaxSummary;
  // The word list is matched to the enum by position: "B" at index 1 reads as EtimsTaxType::B, so
  // both must keep the same order.
  return core::fields(
      core::member<&R::tax_type, core::as_word<EtimsTaxType, kEtimsTaxTypeWords>>("taxType"),
      core::member<&R::taxable, core::as_amount>("taxable"),
      core::member<&R::tax, core::as_amount>("tax"));
}

constexpr auto record_fields(core::RecordTag<EtimsSigned>) {
  using R = EtimsSigned;
  return core::fields(
      core::member<&R::invoice_number, core::as_text>("invoiceNumber"),
      core::member<&R::etims_url, core::as_text>("etimsUrl"),
      core::member<&R::receipt_number, core::as_text>("receiptNumber"),
      core::member<&R::serial_number, core::as_text>("serialNumber"),
      core::member<&R::receipt_signature, core::as_text>("receiptSignature"),
      core::member<&R::internal_data, core::as_text>("internalData"),
      core::member<&R::tax_summary, core::as_list<core::as_record<TaxSummary>>>("taxSummary"),
      core::member<&R::total_receipt_number, core::as_text>("totalReceiptNumber"),
      core::member<&R::cu_date_time, core::as_text>("cuDateTime"),
      core::member<&R::receipt_label, core::as_word<EtimsReceiptLabel, kEtimsReceiptLabelWords>>(
          "receiptLabel"),
      core::member<&R::tis_receipt_number, core::as_text>("tisReceiptNumber"),
      core::member<&R::original_invoice_number, core::as_text>("originalInvoiceNumber"),
      core::member<&R::signed_at, core::as_text>("signedAt"));
}

std::optional<EtimsTaxType> parse_etims_tax_type(std::string_view letter) {
  return core::parse_enum_word<EtimsTaxType>(kEtimsTaxTypeWords, letter);
}

core::Result<EtimsSigned> read_etims_signed(std::string_view text) {
  const auto parsed = core::parse_json_refusing_duplicates(text);
  // A key given twice fails here, as in {"signedAt":"a","signedAt":"b"}, instead of one value
  // silently winning.
  if (!parsed) return std::unexpected(core::storage_error());
  auto read = core::read_record<EtimsSigned>(*parsed, core::UnknownMembers::Ignored);
  // The reader's own error blames the caller's input; this text came from the books, so it is
  // replaced.
  if (!read) return std::unexpected(core::storage_error());
  return std::move(*read);
}

core::Result<EtimsSigned> as_etims_signed(const core::Json& value) {
  // The reader's error goes back unchanged, since here the value is the caller's own.
  return core::read_record<EtimsSigned>(value, core::UnknownMembers::Ignored);
}

core::Json serialize_etims_signed(const std::optional<EtimsSigned>& signed_data) {
  if (!signed_data) return nullptr;
  const EtimsSigned& s = *signed_data;
  core::Json json = core::Json::object();
  json["invoiceNumber"] = s.invoice_number;
  json["etimsUrl"] = s.etims_url;
  const auto put = [&json](std::string_view key, const std::optional<std::string>& value) {
    // Only an absent value drops its key; an empty string is still written.
    if (value) json[std::string(key)] = *value;
  };
  put("receiptNumber", s.receipt_number);
  put("serialNumber", s.serial_number);
  put("receiptSignature", s.receipt_signature);
  put("internalData", s.internal_data);
  // Tests presence, not length: an empty list is written as [] and so stays distinct from no
  // summary.
  if (s.tax_summary) {
    core::Json items = core::Json::array();
    for (const TaxSummary& item : *s.tax_summary) {
      // Pairs that each start with a string build a JSON object, such as
      // {"taxType":"B","taxable":1000,"tax":160}.
      items.push_back({{"taxType", core::enum_word(kEtimsTaxTypeWords, item.tax_type)},
                       {"taxable", item.taxable},
                       {"tax", item.tax}});
    }
    json["taxSummary"] = std::move(items);
  }
  put("totalReceiptNumber", s.total_receipt_number);
  put("cuDateTime", s.cu_date_time);
  if (s.receipt_label) {
    json["receiptLabel"] = core::enum_word(kEtimsReceiptLabelWords, *s.receipt_label);
  }
  put("tisReceiptNumber", s.tis_receipt_number);
  put("originalInvoiceNumber", s.original_invoice_number);
  put("signedAt", s.signed_at);
  return json;
}

}  // namespace tavoro::db

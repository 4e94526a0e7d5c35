// The records a bill capture is carried in: two readings of a photographed
// supplier bill (and KRA's eTIMS record of it, when the caller found one) come
// in; a draft whose every field says its value, where it came from, whether a
// person should check it and why goes out. The readers refuse unknown keys and
// normalise nothing: what the texts mean is the capture's to decide.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/purchase_operations.hpp"
#include "changes/record_shape.hpp"
#include "core/json.hpp"

namespace tavoro::db {

// One line of a reading, its texts as read.
struct AiBillLineExtraction {
  std::string description;  // may be empty
  std::optional<std::string> quantity;
  std::optional<std::string> amount;

  bool operator==(const AiBillLineExtraction&) const = default;
};

// One reading of the photo. Money texts may carry currency words and
// thousands commas; `lines` may be left out (no lines).
struct AiBillExtraction {
  std::optional<std::string> supplier_name;
  std::optional<std::string> supplier_pin;
  std::optional<std::string> invoice_number;
  std::optional<std::string> date;
  std::optional<std::string> subtotal;
  std::optional<std::string> vat;
  std::optional<std::string> total;
  std::optional<std::vector<AiBillLineExtraction>> lines;

  bool operator==(const AiBillExtraction&) const = default;
};

// The invoice as KRA's eTIMS records it; without a subtotal the capture takes
// total minus VAT.
struct AiEtimsBill {
  std::string supplier_pin;
  std::optional<std::string> supplier_name;
  std::string invoice_number;
  std::string date;
  std::optional<std::string> subtotal;
  std::string vat;
  std::string total;

  bool operator==(const AiEtimsBill&) const = default;
};

struct AiBillCaptureRequest {
  std::vector<AiBillExtraction> passes;  // the capture takes exactly two
  std::optional<AiEtimsBill> etims;
  std::optional<std::string> thread_id;  // tainted with `attachment` when given

  bool operator==(const AiBillCaptureRequest&) const = default;
};

enum class AiBillFieldSource : std::uint8_t { Agreed, Disagreed, OnePass, Kra, Missing };
inline constexpr std::array<std::string_view, 5> kBillFieldSourceWords{
    "agreed", "disagreed", "one_pass", "kra", "missing"};

// One reconciled value in its normal form: a name with white space collapsed,
// a PIN of upper-case letters and digits, an invoice number upper-cased
// without spaces, money as units, a point and two digits.
struct AiBillField {
  std::optional<std::string> value;
  AiBillFieldSource source = AiBillFieldSource::Missing;
  bool flagged = true;
  std::vector<std::string> reasons;  // in the order found, each once

  bool operator==(const AiBillField&) const = default;
};

enum class AiSupplierMatch : std::uint8_t { Exact, MustAsk, New };
inline constexpr std::array<std::string_view, 3> kSupplierMatchWords{"exact", "must_ask", "new"};

struct AiSupplierCandidate {
  std::string contact_id;
  std::string name;

  bool operator==(const AiSupplierCandidate&) const = default;
};

struct AiBillLine {
  std::string description;
  std::optional<std::string> quantity;
  AiBillField amount;

  bool operator==(const AiBillLine&) const = default;
};

struct AiBillDraft {
  std::string status = "draft";
  AiBillField supplier_name;
  AiBillField supplier_pin;
  AiSupplierMatch supplier_match = AiSupplierMatch::New;
  std::vector<AiSupplierCandidate> supplier_candidates;  // 0 to 6
  AiBillField invoice_number;
  AiBillField date;
  AiBillField subtotal;
  AiBillField vat;
  AiBillField total;
  std::vector<AiBillLine> lines;
  std::string currency;
  bool arithmetic_ok = false;
  bool from_kra = false;
  std::optional<std::string> usual_account_id;
  std::vector<std::string> warnings;
  bool tainted = true;

  bool operator==(const AiBillDraft&) const = default;
};

// The captured bill a person confirmed, proposed as a bill.create change; the
// capture runs again while saving.
struct AiBillCaptureSave {
  std::string call_id;
  AiBillCaptureRequest capture;
  changes::AiPurchaseDraft draft;

  bool operator==(const AiBillCaptureSave&) const = default;
};

const changes::RecordShape& record_shape(changes::RecordTag<AiBillLineExtraction>);
const changes::RecordShape& record_shape(changes::RecordTag<AiBillExtraction>);
const changes::RecordShape& record_shape(changes::RecordTag<AiEtimsBill>);
const changes::RecordShape& record_shape(changes::RecordTag<AiBillCaptureRequest>);
const changes::RecordShape& record_shape(changes::RecordTag<AiBillField>);
const changes::RecordShape& record_shape(changes::RecordTag<AiSupplierCandidate>);
const changes::RecordShape& record_shape(changes::RecordTag<AiBillLine>);
const changes::RecordShape& record_shape(changes::RecordTag<AiBillDraft>);
const changes::RecordShape& record_shape(changes::RecordTag<AiBillCaptureSave>);

// The draft as the reply writes it: every key present, none as null.
core::Json ai_bill_draft_value(const AiBillDraft& draft);

}  // namespace tavoro::db

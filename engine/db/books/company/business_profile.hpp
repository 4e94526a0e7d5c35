// The business profile: contact and payment particulars printed on documents,
// and two switches the engine obeys (VAT registration, stock below zero). Kept
// as one meta value beside the company record and changed by a patch that
// touches only the fields it names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kBusinessProfileMetaKey = "business.profile";
inline constexpr std::size_t kMaxProfileTextBytes = 16'384;
inline constexpr std::size_t kMaxLogoDataUrlBytes = 700'000;

// Absent texts are null. Without a stored profile a book is not VAT-registered
// and asks before a sale takes stock below nothing.
struct BusinessProfile {
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<std::string> tax_id;
  bool vat_registered = false;
  bool allow_negative_stock = false;
  std::optional<std::string> till_number;
  std::optional<std::string> paybill;
  std::optional<std::string> paybill_account;
  std::optional<std::string> bank_details;
  std::optional<std::string> logo_data_url;

  bool operator==(const BusinessProfile&) const = default;
};

// The stored profile, or the defaults when none is stored. A stored text that is
// not an object of the profile's keys (vatRegistered required, the others
// optional, no other key) is INVALID_DATABASE.
core::Result<BusinessProfile> get_business_profile(BooksContext& books);

// All eleven keys in field order (phone, email, address, taxId, vatRegistered,
// allowNegativeStock, tillNumber, paybill, paybillAccount, bankDetails,
// logoDataUrl), absent texts as null. Also the stored form.
core::Json serialize_business_profile(const BusinessProfile& profile);

// Applies a patch object member by member onto the stored profile and stores it
// (no audit event). Texts are trimmed and cleared when blank; the email and the
// logo must have their shapes. Every refusal leaves the stored profile as it was.
core::Result<BusinessProfile> set_business_profile(BooksContext& books, const core::Json& patch);

}  // namespace tavoro::db

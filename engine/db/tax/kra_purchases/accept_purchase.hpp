// Accepting a KRA supplier invoice: the owner's "yes" books it (against an
// expense already recorded, as a purchase paid from a money account, or as a
// supplier bill), remembers what each supplier line is, and marks the invoice
// accepted for KRA to hear, all in one write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/tax/kra_purchases/kra_purchase_row.hpp"

namespace tavoro::db {

inline constexpr std::string_view kChooseEachLine = "Choose what each supplier line is";
inline constexpr std::string_view kAcceptedVatNote = "VAT from the accepted eTIMS invoice";

struct EtimsAcceptLine {
  std::uint32_t index = 0;
  std::optional<std::string> item_id;  // none: not stock

  bool operator==(const EtimsAcceptLine&) const = default;
};

struct EtimsAcceptInput {
  std::optional<core::Dims> dims;
  std::optional<std::string> location_id;
  std::string id;
  std::optional<std::string> date;
  std::optional<std::string> paid_from_account_id;
  std::optional<std::string> category_account_id;
  std::optional<std::string> entry_id;
  std::vector<EtimsAcceptLine> lines;

  bool operator==(const EtimsAcceptInput&) const = default;
};

// The whole acceptance in one write: the stored invoice read back, accepted;
// or, when its bill waits for approval (or posted nothing), undecided with the
// supplier and the bill kept.
core::Result<EtimsPurchaseRow> accept_etims_purchase(BooksContext& books,
                                                     const EtimsAcceptInput& input);

// etimsAcceptPurchase.
BindingTable kra_purchase_accept_bindings();

}  // namespace tavoro::db

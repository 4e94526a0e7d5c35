// The reconciliation settings of a book: one record under the meta key
// "reconciliation.settings", the defaults while none was saved. Matching,
// transfers and sign-off read them through read_recon_settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

inline constexpr std::string_view kReconSettingsKey = "reconciliation.settings";
inline constexpr std::string_view kReconSettingsUnreadable =
    "Matching settings could not be read. Save them again on the Match with bank page";

struct ReconSettings {
  bool sign_off = false;
  bool require_separate_reviewer = false;
  core::Amount transfer_max_difference = 50'000;  // the tolerance of fees and match differences
  std::uint32_t transfer_max_fee_bps = 300;
  std::uint32_t transfer_window_days = 3;
  std::uint32_t entry_match_window_days = 3;
  std::optional<std::string> fee_account_id;

  bool operator==(const ReconSettings&) const = default;
};

ReconSettings default_recon_settings();

// The stored record, or the defaults when none is stored. A stored text that
// does not read as the record (a key missing, unknown or repeated, text after
// it) is INVALID_INPUT kReconSettingsUnreadable.
core::Result<ReconSettings> read_recon_settings(BooksContext& books);

// All seven keys in their declared order (feeAccountId null when unset).
core::Json recon_settings_json(const ReconSettings& settings);

// getReconSettings, defaultReconSettings and setReconSettings.
BindingTable recon_settings_bindings();

}  // namespace tavoro::db

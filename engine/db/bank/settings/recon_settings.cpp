// Reading, checking and saving the reconciliation settings.
#include "db/bank/settings/recon_settings.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/books.hpp"

namespace tavoro::db {

// Maps the JSON keys to the members and the readers that check them. The same table reads a
// request and the stored text, so a key renamed here must be renamed in recon_settings_json too,
// or saved settings stop reading.
constexpr auto record_fields(core::RecordTag<ReconSettings>) {
  using R = ReconSettings;
  return core::fields(
      core::member<&R::sign_off, core::as_bool>("signOff"),
      core::member<&R::require_separate_reviewer, core::as_bool>("requireSeparateReviewer"),
      core::member<&R::transfer_max_difference, core::as_amount>("transferMaxDifference"),
      core::member<&R::transfer_max_fee_bps, core::as_int<std::uint32_t>>("transferMaxFeeBps"),
      core::member<&R::transfer_window_days, core::as_int<std::uint32_t>>("transferWindowDays"),
      core::member<&R::entry_match_window_days, core::as_int<std::uint32_t>>(
          "entryMatchWindowDays"),
      core::member<&R::fee_account_id, core::as_identifier>("feeAccountId"));
}

namespace {

// Basis points: 10'000 is 100%, so the default of 300 is 3%.
constexpr std::uint32_t kMostFeeBps = 10'000;
constexpr std::uint32_t kMostEntryWindowDays = 90;

core::Status refuse_settings(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Holds the rules that the field readers can't express. It takes the books context because the fee
// account must be looked up, and setReconSettings therefore calls it inside the write, before
// anything is stored.
core::Status check_recon_settings(BooksContext& books, const ReconSettings& settings) {
  if (settings.transfer_max_difference < 0) {
    TAVORO_TRY(refuse_settings("Use a non-negative transfer tolerance"));
  }
  // The member is unsigned, so only the upper end needs a test: 10'000 passes and 10'001 is
  // refused. A negative number already fails in the field reader.
  if (settings.transfer_max_fee_bps > kMostFeeBps) {
    TAVORO_TRY(refuse_settings("Use a transfer fee share from 0% to 100%"));
  }
  if (settings.entry_match_window_days > kMostEntryWindowDays) {
    TAVORO_TRY(refuse_settings("Use an entry match window of 0 to 90 days"));
  }
  // A reviewer has nothing to review while sign-off is off, so this pair is refused instead of
  // being corrected silently.
  if (settings.require_separate_reviewer && !settings.sign_off) {
    TAVORO_TRY(refuse_settings("Switch on sign-off to ask a second person to review"));
  }
  if (settings.fee_account_id) TAVORO_TRY(get_active_account(books, *settings.fee_account_id));
  return {};
}

}  // namespace

ReconSettings default_recon_settings() {
  return ReconSettings{};
}

// Nothing stored gives the defaults, but a stored text that fails to parse or to fit the record is
// an error. Falling back to the defaults there would hide that the saved choices are lost.
core::Result<ReconSettings> read_recon_settings(BooksContext& books) {
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, kReconSettingsKey));
  if (!stored) return default_recon_settings();
  const auto parsed = core::parse_json_refusing_duplicates(*stored);
  if (!parsed) return std::unexpected(core::invalid_input(kReconSettingsUnreadable));
  auto settings = core::read_record<ReconSettings>(*parsed);
  if (!settings) return std::unexpected(core::invalid_input(kReconSettingsUnreadable));
  return std::move(*settings);
}

core::Json recon_settings_json(const ReconSettings& settings) {
  core::Json json = core::Json::object();
  json["signOff"] = settings.sign_off;
  json["requireSeparateReviewer"] = settings.require_separate_reviewer;
  json["transferMaxDifference"] = settings.transfer_max_difference;
  json["transferMaxFeeBps"] = settings.transfer_max_fee_bps;
  json["transferWindowDays"] = settings.transfer_window_days;
  json["entryMatchWindowDays"] = settings.entry_match_window_days;
  // The key is written as null when no account is set, so the answer has the same seven keys
  // either way.
  json["feeAccountId"] =
      settings.fee_account_id ? core::Json(*settings.fee_account_id) : core::Json(nullptr);
  return json;
}

static core::Result<core::Json> get_recon_settings_command(BooksContext& books, std::string_view,
                                                           std::span<const core::Json>) {
  const ReconSettings settings = TAVORO_TRY(read_recon_settings(books));
  return recon_settings_json(settings);
}

static core::Result<core::Json> default_recon_settings_command(BooksContext&, std::string_view,
                                                               std::span<const core::Json>) {
  return recon_settings_json(default_recon_settings());
}

// The request is read before the write begins, so a malformed one never starts a transaction. The
// check, the store and the event then share one body, and the first failure ends it.
static core::Result<core::Json> set_recon_settings_command(BooksContext& books, std::string_view,
                                                           std::span<const core::Json> args) {
  const ReconSettings settings =
      TAVORO_TRY(core::read_checked_record<ReconSettings>(argument_at(args, 0)));
  // One JSON value serves as the stored text, the event's content and the reply, so the three
  // can't differ.
  const core::Json json = recon_settings_json(settings);
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(check_recon_settings(inner, settings));
    const std::string text = TAVORO_TRY(compact_json_text(json));
    TAVORO_TRY(set_meta_value(inner, kReconSettingsKey, text));
    return append_recon_event(inner, "settings", json);
  };
  TAVORO_TRY(write_transaction(books, body));
  return json;
}

// The array is static so that it outlives the call, as a table that refers to it needs.
BindingTable recon_settings_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"getReconSettings", get_recon_settings_command},
      {"defaultReconSettings", default_recon_settings_command},
      {"setReconSettings", set_recon_settings_command},
  };
  return kBindings;
}

}  // namespace tavoro::db

// The receipt signature, internal data and QR link of a numbered document, as
// KRA checks them: the signature is an HMAC-SHA1 over a text of fixed-width
// fields with decimal commas, the internal data one AES-256 block of the
// running totals, and both are keyed with the station keys KRA issued. Every
// failure here (a field too wide, a key that does not decode) is INVALID_INPUT
// "An amount is too large to sign.". Decoded key bytes are overwritten with
// zeros as soon as they have been used.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/documents/fiscal_document.hpp"
#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/records/local_records.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kCannotSign = "An amount is too large to sign.";
inline constexpr std::size_t kSignAmountWidth = 15;
inline constexpr std::size_t kSignIntegerWidth = 10;
inline constexpr std::size_t kStationKeyBytes = 32;
inline constexpr std::size_t kInternalDataBytes = 16;

// The base addresses of KRA's eTIMS portal the receipt QR links open; a device
// links to the production one only when its environment is "production".
struct KraPortals {
  std::string production = "https://etims.kra.go.ke";
  std::string sandbox = "https://etims-sbx.kra.go.ke";
};

// Two decimals, "," for the point, right-aligned in 15 characters.
AgentResult<std::string> format_sign_amount(double shillings);
// The decimal text right-aligned in 10 characters.
AgentResult<std::string> format_sign_integer(std::int64_t value);

struct SignatureInput {
  std::string_view rcpt_pbct_dt;
  const DocumentTotals& totals;
  DocKind kind = DocKind::Sale;
  const DeviceRow& station;  // sdc_id, tin, mrc_no
  std::int64_t cur_rcpt_no = 0;
  std::int64_t tot_rcpt_no = 0;
};

// The text the receipt signature is made over: bands A to C with their tax,
// the receipt type, the device and the two receipt numbers. Neither bands D
// and E nor the customer enter it.
AgentResult<std::string> signature_text(const SignatureInput& input);

// Key bytes that are overwritten with zeros when released.
class StationKey {
 public:
  StationKey() = default;
  StationKey(const StationKey&) = delete;
  StationKey& operator=(const StationKey&) = delete;
  StationKey(StationKey&& other) noexcept;
  StationKey& operator=(StationKey&&) = delete;
  ~StationKey();

  std::array<std::uint8_t, kStationKeyBytes>& bytes() { return bytes_; }
  const std::array<std::uint8_t, kStationKeyBytes>& bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, kStationKeyBytes> bytes_{};
};

// The 32 key bytes of a station key as KRA writes it in base32 (upper case,
// "=" padding optional); a text with another character or under 2 bytes fails.
AgentResult<StationKey> decode_station_key(std::string_view text);

// rcptSign: the first 10 bytes of HMAC-SHA1 over the text, in base32 (16 characters).
AgentResult<std::string> receipt_signature(std::string_view text, std::string_view sign_key);

// Days from the installation day (day 1) to the issue, in Kenyan time; 0 when
// `install_date` (ddMMyyyy) does not read.
std::int64_t days_since_install(std::string_view install_date, std::int64_t issue_ms);

// N (5 bytes), curRcptNo (4), R (5) and days (2), big-endian. A value wider than
// its field, or negative, shifts the later fields rather than being cut.
std::array<std::uint8_t, kInternalDataBytes> internal_data_block(std::int64_t normal_shillings,
                                                                 std::int64_t cur_rcpt_no,
                                                                 std::int64_t return_shillings,
                                                                 std::int64_t days);

struct InternalDataInput {
  DocKind kind = DocKind::Sale;
  RunningTotals totals;  // before this document
  std::int64_t amount_cents = 0;
  std::int64_t cur_rcpt_no = 0;
  std::string_view install_date;
  std::int64_t issue_ms = 0;
};

// intrlData: the block encrypted with AES-256 (one block, no chaining), in
// base32 (26 characters).
AgentResult<std::string> internal_data(const InternalDataInput& input, std::string_view intrl_key);

std::string receipt_qr_url(const KraPortals& portals, const DeviceRow& station,
                           std::string_view rcpt_sign);

}  // namespace tavoro::etims

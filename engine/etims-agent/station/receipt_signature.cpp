// The signature text, HMAC-SHA1 and AES-256 of a receipt, through OpenSSL's EVP
// interfaces. Station keys are decoded into a StationKey, which wipes itself.
#include "etims-agent/station/receipt_signature.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "core/base32.hpp"
#include "core/result.hpp"
#include "etims-agent/time/kra_time.hpp"

namespace tavoro::etims {
namespace {

constexpr std::string_view kNoBandCharge = " 0,00";
constexpr std::string_view kNoLevies = "           0,00           0,00";
constexpr std::string_view kSaleLabel = "NS";
constexpr std::string_view kRefundLabel = "NR";
constexpr std::string_view kStandardRateText = "16,00";
constexpr std::size_t kSignatureBytes = 10;
constexpr std::size_t kInstallDateChars = 8;
constexpr std::int64_t kDaySeconds = 86'400;
constexpr std::string_view kQrPath = "/common/link/etims/receipt/indexEtimsReceiptData?Data=";

std::unexpected<EtimsAgentError> signing_refused() {
  return std::unexpected(EtimsAgentError::invalid_input(std::string(kCannotSign)));
}

// Pads on the left only. `width - text.size()` is unsigned and would wrap for a longer text, so
// both callers check the width before they call.
std::string right_aligned(std::string text, std::size_t width) {
  return std::string(width - text.size(), ' ') + text;
}

// Rounds toward minus infinity, where plain C++ division rounds toward zero: -150 cents divides to
// -1 with remainder -50, so the result is -2, while 150 cents gives 1.
std::int64_t floor_shillings(std::int64_t cents) {
  const std::int64_t whole = cents / 100;
  return (cents % 100 < 0) ? whole - 1 : whole;
}

// One deleter with an overload for each OpenSSL handle type, so that a `unique_ptr` frees its
// handle on every return path, early failures included.
struct MacFree {
  void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
  void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Writes the MAC into `out` and its length into `out_size`; both are meaningful only when this
// returns true. The key is passed at its full 32 bytes even if fewer were decoded. HMAC itself
// extends a short key with zeros to the 64-byte block of SHA-1, so the trailing zeros do not
// change the result.
bool hmac_sha1(const StationKey& key, std::string_view text,
               std::array<std::uint8_t, EVP_MAX_MD_SIZE>& out, std::size_t& out_size) {
  const std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) return false;
  const std::unique_ptr<EVP_MAC_CTX, MacFree> context(EVP_MAC_CTX_new(mac.get()));
  if (!context) return false;
  // A writable array, because the OpenSSL parameter constructor takes a non-const `char*`. The
  // length 0 passed with it makes OpenSSL measure the string itself.
  char digest[] = "SHA1";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
  // Init, update and final must run in this order; `&&` stops at the first step that fails.
  return EVP_MAC_init(context.get(), key.bytes().data(), key.bytes().size(), params) == 1 &&
         EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(text.data()),
                        text.size()) == 1 &&
         EVP_MAC_final(context.get(), out.data(), &out_size, out.size()) == 1;
}

// Encrypts exactly one block. `out` is written only on success, so on failure it keeps what the
// caller put there.
bool aes256_block(const StationKey& key, const std::array<std::uint8_t, kInternalDataBytes>& in,
                  std::array<std::uint8_t, kInternalDataBytes>& out) {
  const std::unique_ptr<EVP_CIPHER_CTX, MacFree> context(EVP_CIPHER_CTX_new());
  if (!context) return false;
  int written = 0;
  int tail = 0;
  // Room for two blocks, as the EVP calls may write up to one block beyond the input length. The
  // output goes here first and is wiped after the copy.
  std::array<std::uint8_t, 2 * kInternalDataBytes> buffer{};
  // Padding is on by default in EVP and would add a second block to a full 16-byte input. It is
  // switched off after the init and before any data, and the length check at the end confirms that
  // a single block came out.
  const bool done = EVP_EncryptInit_ex(context.get(), EVP_aes_256_ecb(), nullptr,
                                       key.bytes().data(), nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
                    EVP_EncryptUpdate(context.get(), buffer.data(), &written, in.data(),
                                      static_cast<int>(in.size())) == 1 &&
                    EVP_EncryptFinal_ex(context.get(), buffer.data() + written, &tail) == 1 &&
                    written + tail == static_cast<int>(kInternalDataBytes);
  if (done) std::copy_n(buffer.begin(), kInternalDataBytes, out.begin());
  OPENSSL_cleanse(buffer.data(), buffer.size());
  return done;
}

// `width` is a minimum: a larger value prints all its digits. A negative value goes through its
// unsigned 64-bit form, so -2 becomes fffffffffffffffe, sixteen digits whatever the width.
std::string hex_field(std::int64_t value, int width) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", width,
                static_cast<unsigned long long>(static_cast<std::uint64_t>(value)));
  return text;
}

// Accepts only 0-9 and lower-case a-f, which is what `%llx` in hex_field prints.
int hex_digit(char c) {
  return c <= '9' ? c - '0' : c - 'a' + 10;
}

}  // namespace

// The width check looks at the printed text, sign and decimals included. The buffer holds even the
// largest double, which has 309 digits before the point.
AgentResult<std::string> format_sign_amount(double shillings) {
  char text[400];
  const int written = std::snprintf(text, sizeof text, "%.2f", shillings);
  if (written < 0 || static_cast<std::size_t>(written) > kSignAmountWidth) return signing_refused();
  std::string amount(text, static_cast<std::size_t>(written));
  // The point is replaced only if there is one, since a C locale with a decimal comma already
  // prints the comma.
  if (const auto point = amount.find('.'); point != std::string::npos) amount[point] = ',';
  return right_aligned(std::move(amount), kSignAmountWidth);
}

AgentResult<std::string> format_sign_integer(std::int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() > kSignIntegerWidth) return signing_refused();
  return right_aligned(std::move(text), kSignIntegerWidth);
}

// Fields are joined without separators, so their order and widths are the format: changing one
// blank changes the signature. The first field that does not fit ends the build with its error,
// and no partial text is returned.
AgentResult<std::string> signature_text(const SignatureInput& input) {
  std::string text(input.rcpt_pbct_dt);
  for (std::size_t band = 0; band < 3; ++band) {  // A, B and C only
    const BandTotals& totals = input.totals.bands[band];
    // Totals are held in cents and signed in shillings: 10,000 cents becomes "         100,00".
    const std::string taxable =
        TAVORO_TRY(format_sign_amount(static_cast<double>(totals.taxable) / 100.0));
    const std::string tax = TAVORO_TRY(format_sign_amount(static_cast<double>(totals.tax) / 100.0));
    text.append(taxable).append(tax).append(kNoBandCharge);
  }
  text.append(kNoLevies);
  text.append(input.kind == DocKind::Sale ? kSaleLabel : kRefundLabel);
  text.append(input.station.sdc_id).append(input.rcpt_pbct_dt);
  const std::string current = TAVORO_TRY(format_sign_integer(input.cur_rcpt_no));
  const std::string total = TAVORO_TRY(format_sign_integer(input.tot_rcpt_no));
  const std::string none = TAVORO_TRY(format_sign_integer(0));
  text.append(current).append(total).append(input.station.tin).append(input.station.mrc_no);
  text.append(none).append(kStandardRateText);
  return text;
}

// Copies the bytes and then wipes the source, so that returning a key by value leaves one filled
// copy behind.
StationKey::StationKey(StationKey&& other) noexcept : bytes_(other.bytes_) {
  OPENSSL_cleanse(other.bytes_.data(), other.bytes_.size());
}

StationKey::~StationKey() {
  OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

// The decoded vector is wiped on both the success and the too-short path, before either return. A
// key shorter than 32 bytes is not refused; its remaining bytes stay zero.
AgentResult<StationKey> decode_station_key(std::string_view text) {
  auto decoded = core::base32_decode_groups(text);
  if (!decoded) return signing_refused();
  std::vector<std::uint8_t>& bytes = *decoded;
  // The last two bytes of the groups are never key bytes.
  const bool enough = bytes.size() >= 2;
  StationKey key;
  // The guard keeps `bytes.size() - 2` from wrapping. With 35 decoded bytes min(33, 32) copies 32;
  // with 5 it copies 3.
  if (enough) {
    std::copy_n(bytes.begin(), std::min(bytes.size() - 2, kStationKeyBytes), key.bytes().begin());
  }
  OPENSSL_cleanse(bytes.data(), bytes.size());
  if (!enough) return signing_refused();
  return key;
}

// SHA-1 gives 20 bytes and the first 10 are kept. Those 80 bits fill sixteen base32 characters
// exactly, with no bits left over.
AgentResult<std::string> receipt_signature(std::string_view text, std::string_view sign_key) {
  const StationKey key = TAVORO_TRY(decode_station_key(sign_key));
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> mac{};
  std::size_t mac_size = 0;
  if (!hmac_sha1(key, text, mac, mac_size) || mac_size < kSignatureBytes) return signing_refused();
  return core::base32_encode(std::span(mac.data(), kSignatureBytes));
}

std::int64_t days_since_install(std::string_view install_date, std::int64_t issue_ms) {
  // Guarantees that the eight reads below stay in range; anything after the eighth character is
  // ignored.
  if (install_date.size() < kInstallDateChars) return 0;
  int fields[3] = {0, 0, 0};  // day, month, year
  const std::size_t widths[3] = {2, 2, 4};
  std::size_t at = 0;
  for (std::size_t f = 0; f < 3; ++f) {
    for (std::size_t i = 0; i < widths[f]; ++i, ++at) {
      const char c = install_date[at];
      if (c < '0' || c > '9') return 0;
      fields[f] = fields[f] * 10 + (c - '0');
    }
  }
  const std::chrono::year_month_day day{std::chrono::year{fields[2]},
                                        std::chrono::month{static_cast<unsigned>(fields[1])},
                                        std::chrono::day{static_cast<unsigned>(fields[0])}};
  // Catches dates whose digits read but which do not exist, such as 31 February.
  if (!day.ok()) return 0;
  // The start of the installation day in Kenya as a UTC instant: UTC midnight of that date, moved
  // back by the Kenyan offset.
  const std::int64_t midnight_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::sys_days{day}.time_since_epoch())
                                       .count() -
                                   kKenyaOffsetMs;
  // Wide enough that no issue time overflows; the quotient always fits again.
  const __int128 seconds = (static_cast<__int128>(issue_ms) - midnight_ms) / 1000;
  // The installation day itself counts as 1, hence the `+ 1`. Division truncates toward zero, so
  // an issue less than a day before that midnight also gives 1, and one 3 days 14 hours before it
  // gives -3 + 1 = -2.
  return static_cast<std::int64_t>(seconds / kDaySeconds) + 1;
}

std::array<std::uint8_t, kInternalDataBytes> internal_data_block(std::int64_t normal_shillings,
                                                                 std::int64_t cur_rcpt_no,
                                                                 std::int64_t return_shillings,
                                                                 std::int64_t days) {
  // The minimum widths add up to 32 digits, exactly the 16 bytes of the block. Fields can only
  // grow, so the loop below always finds its 32 digits, and whatever follows them is left out.
  std::string hex = hex_field(normal_shillings, 10) + hex_field(cur_rcpt_no, 8) +
                    hex_field(return_shillings, 10) + hex_field(days, 4);
  if (hex.size() % 2 != 0) hex.insert(hex.begin(), '0');
  std::array<std::uint8_t, kInternalDataBytes> block{};
  for (std::size_t i = 0; i < kInternalDataBytes; ++i) {
    block[i] = static_cast<std::uint8_t>(hex_digit(hex[2 * i]) * 16 + hex_digit(hex[2 * i + 1]));
  }
  return block;
}

// Adds this document to one of the two running totals: a sale to N, anything else to R. With 2,075
// cents returned before and a credit note of 5,050 cents, R is 20 + 50 = 70.
AgentResult<std::string> internal_data(const InternalDataInput& input, std::string_view intrl_key) {
  const bool sale = input.kind == DocKind::Sale;
  const std::int64_t document = floor_shillings(input.amount_cents);
  const std::int64_t normal = floor_shillings(input.totals.normal_cents) + (sale ? document : 0);
  const std::int64_t returns = floor_shillings(input.totals.return_cents) + (sale ? 0 : document);
  const std::int64_t days = days_since_install(input.install_date, input.issue_ms);
  const auto block = internal_data_block(normal, input.cur_rcpt_no, returns, days);
  const StationKey key = TAVORO_TRY(decode_station_key(intrl_key));
  std::array<std::uint8_t, kInternalDataBytes> sealed{};
  if (!aes256_block(key, block, sealed)) return signing_refused();
  return core::base32_encode(sealed);
}

// The three values are appended with nothing between them and without URL escaping. The base32
// letters and digits of the signature need none.
std::string receipt_qr_url(const KraPortals& portals, const DeviceRow& station,
                           std::string_view rcpt_sign) {
  const std::string& portal =
      station.environment == "production" ? portals.production : portals.sandbox;
  std::string url = portal;
  url.append(kQrPath).append(station.tin).append(station.bhf_id).append(rcpt_sign);
  return url;
}

}  // namespace tavoro::etims

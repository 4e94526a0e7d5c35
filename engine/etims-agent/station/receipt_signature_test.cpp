/*
 * Checks the signing functions against fixed expected values, from the smallest formatting step up
 * to the finished signature, internal data and link. The expected signature and ciphertext can be
 * reproduced with the openssl commands quoted beside them. The cases share one issue time, one
 * device and one signature text, so the numbers of one test reappear in the next. Refusals are
 * compared as text through `failure`, which lets good and refused inputs stand in the same table.
 */
#include "etims-agent/station/receipt_signature.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims::receipt_signature_test {
namespace {

using testing::kIntrlKey;
using testing::kSignKey;

constexpr std::int64_t kMarch1Utc = 1'740'787'200'000;  // 2025-03-01T00:00:00Z
constexpr std::int64_t kHourMs = 3'600'000;
// In UTC this is still 1 March, so the case notices a lost Kenyan offset: counted from 31 May 2024
// it is day 276 in Kenyan time but day 275 in UTC.
constexpr std::int64_t kIssuedAt =
    kMarch1Utc + 21 * kHourMs + 30 * 60'000;  // 00:30 on 2 March in Kenya

constexpr std::string_view kZero = "           0,00";
// A sale of 11,600 cents in band B, receipt 43 of 93, at 20250302003000.
const std::string kSaleText =
    std::string("20250302003000") + std::string(kZero) + std::string(kZero) + " 0,00" +
    "         100,00" + "          16,00" + " 0,00" + std::string(kZero) + std::string(kZero) +
    " 0,00" + "           0,00           0,00" + "NS" + "KRACU01" + "20250302003000" +
    "        43" + "        93" + "P051234567X" + "WIS01" + "         0" + "16,00";

// The device behind every text and link here. Its field values are repeated inside kSaleText and
// the expected links, so a change must be made in both places.
DeviceRow station(std::string environment = "sandbox") {
  DeviceRow device;
  device.environment = std::move(environment);
  device.tin = "P051234567X";
  device.bhf_id = "00";
  device.sdc_id = "KRACU01";
  device.mrc_no = "WIS01";
  device.install_date = "31052024";
  return device;
}

// Fills band B alone, index 1 of A to E, and keeps the document totals in step with it.
DocumentTotals band_b(std::int64_t taxable, std::int64_t tax) {
  DocumentTotals totals;
  totals.bands[1] = {taxable, tax};
  totals.taxable = taxable;
  totals.tax = tax;
  totals.amount = taxable + tax;
  return totals;
}

// Turns a result into one comparable string: the value itself, or "refused: " and the message. It
// also checks the error code, so each refusal in a table is tested for both.
std::string failure(const AgentResult<std::string>& result) {
  if (result) return *result;
  EXPECT_EQ(etims_agent_error_code(result.error()), "INVALID_INPUT");
  return "refused: " + std::string(etims_agent_error_message(result.error()));
}

constexpr std::string_view kRefused = "refused: An amount is too large to sign.";

TEST(ReceiptSignatureTest, SignFieldsAreFixedWidthWithADecimalComma) {
  const struct {
    double shillings;
    std::string text;
  } amounts[] = {
      {0, "           0,00"},
      {1160.5, "        1160,50"},
      {0.07, "           0,07"},
      {999'999'999'999.99, "999999999999,99"},
      {1'000'000'000'000.0, std::string(kRefused)},
  };
  // 999999999999,99 fills all 15 characters; one more digit is refused.
  for (const auto& c : amounts) EXPECT_EQ(failure(format_sign_amount(c.shillings)), c.text);
  const struct {
    std::int64_t value;
    std::string text;
  } integers[] = {
      {0, "         0"},
      {-5, "        -5"},
      {9'999'999'999, "9999999999"},
      {10'000'000'000, std::string(kRefused)},
      {-1'000'000'000, std::string(kRefused)},
  };
  // The sign counts toward the width: -1,000,000,000 has ten digits but eleven characters, so it
  // is refused where 9,999,999,999 still fits.
  for (const auto& c : integers) EXPECT_EQ(failure(format_sign_integer(c.value)), c.text);
}

TEST(ReceiptSignatureTest, TheSignatureTextHasItsTwentyFields) {
  const DeviceRow device = station();
  DocumentTotals totals = band_b(10'000, 1'600);
  EXPECT_EQ(failure(signature_text({"20250302003000", totals, DocKind::Sale, device, 43, 93})),
            kSaleText);
  // 14 for the time, 3 × 35 for the bands, 30 for the two zero amounts, 2 for the label, 7 + 14
  // for the device and the time again, 20 for the receipt numbers, 11 + 5 for the PIN and machine,
  // then 10 and 5: 223.
  EXPECT_EQ(kSaleText.size(), 223u);

  // Bands D and E never enter it; a credit note is "NR".
  totals.bands[3] = {500, 0};
  totals.bands[4] = {1'000, 80};
  std::string refund = kSaleText;
  refund.replace(refund.find("NS"), 2, "NR");
  EXPECT_EQ(
      failure(signature_text({"20250302003000", totals, DocKind::CreditNote, device, 43, 93})),
      refund);

  // 10^14 cents are 10^12 shillings, which print as 16 characters. The two checks after it
  // overflow each receipt number in turn.
  const DocumentTotals too_large = band_b(100'000'000'000'000, 0);
  EXPECT_EQ(failure(signature_text({"20250302003000", too_large, DocKind::Sale, device, 43, 93})),
            kRefused);
  EXPECT_EQ(failure(signature_text(
                {"20250302003000", totals, DocKind::Sale, device, 10'000'000'000, 93})),
            kRefused);
  EXPECT_EQ(failure(signature_text(
                {"20250302003000", totals, DocKind::Sale, device, 43, 10'000'000'000})),
            kRefused);
}

TEST(ReceiptSignatureTest, TheReceiptSignatureIsTruncatedHmacSha1InBase32) {
  // printf '%s' "$text" | openssl dgst -sha1 -mac HMAC -macopt hexkey:000102…1f -binary
  //   | head -c 10 | base32   (mac 2b9de70a0a4a277d2d0d301f251886245211a4d8)
  EXPECT_EQ(failure(receipt_signature(kSaleText, kSignKey)), "FOO6OCQKJITX2LIN");
  // 52 characters carry 260 bits, enough for the 32 key bytes, so dropping what follows them must
  // not change the signature.
  EXPECT_EQ(failure(receipt_signature(kSaleText, kSignKey.substr(0, 52))), "FOO6OCQKJITX2LIN");
  EXPECT_EQ(failure(receipt_signature(kSaleText, "not base32")), kRefused);
}

TEST(ReceiptSignatureTest, StationKeysDecodeInGroupsOfEight) {
  const auto full = decode_station_key(kSignKey);
  ASSERT_TRUE(full);
  for (std::size_t i = 0; i < kStationKeyBytes; ++i) EXPECT_EQ(full->bytes()[i], i);

  // "AE" is 00000 00100: one byte 0x01, then zeros up to 32 bytes.
  const auto short_key = decode_station_key("AE");
  ASSERT_TRUE(short_key);
  std::array<std::uint8_t, kStationKeyBytes> expected{};
  expected[0] = 0x01;
  EXPECT_EQ(short_key->bytes(), expected);

  // In order: no bytes at all, padding alone, lower case, the digit 1, which base32 does not use,
  // and padding in the middle of a group.
  for (const std::string_view bad : {"", "====", "aaaqeaye", "AAAQEAY1", "AAAA=AAA"}) {
    EXPECT_FALSE(decode_station_key(bad)) << bad;
  }
}

// Writes the high half of each byte first, so the text reads in the same order as the digits the
// block was built from.
std::string hex(const std::array<std::uint8_t, kInternalDataBytes>& block) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : block) text.append({kDigits[byte >> 4], kDigits[byte & 15]});
  return text;
}

TEST(ReceiptSignatureTest, TheInternalDataBlockShiftsWhenAFieldOverflows) {
  const struct {
    std::int64_t normal, receipt, returns, days;
    std::string hex;
  } cases[] = {
      {126, 43, 0, 276, "000000007e0000002b00000000000114"},
      // days -2 is sixteen digits of two's complement: bytes 14 and 15 are FF FF.
      {126, 43, 0, -2, "000000007e0000002b0000000000ffff"},
      // N of 2^40 needs eleven digits: a "0" makes the text even, and days drop off.
      {1LL << 40, 43, 0, 276, "0100000000000000002b000000000001"},
      {126, 1LL << 32, 0, 276, "0000000007e100000000000000000001"},
      {126, 43, 0, 65'536, "0000000007e0000002b0000000000100"},
  };
  // In the last case days 65,536 is 10000 in hex, five digits instead of four. The total of 33
  // gets a leading "0", every field moves by one digit, and the final "00" falls outside the 16
  // bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(hex(internal_data_block(c.normal, c.receipt, c.returns, c.days)), c.hex) << c.hex;
  }
}

TEST(ReceiptSignatureTest, DaysCountFromTheInstallationDayInKenyanTime) {
  const struct {
    std::string install_date;
    std::int64_t issue_ms;
    std::int64_t days;
  } cases[] = {
      {"01032025", kMarch1Utc, 1},  // 03:00 in Kenya
      {"01032025", kMarch1Utc - 3 * kHourMs, 1},
      {"01032025", kMarch1Utc - 3 * kHourMs - 1000, 1},  // 23:59:59 the day before truncates to 0
      {"01032025", kMarch1Utc + 10 * 24 * kHourMs, 11},
      {"05032025", kMarch1Utc + 7 * kHourMs, -2},  // 10:00 on 1 March
      {"02032025", kMarch1Utc + 7 * kHourMs, 1},
      {"31052024", kIssuedAt, 276},
      {"01032025 and more", kMarch1Utc, 1},
      {"", kMarch1Utc, 0},
      {"0103202", kMarch1Utc, 0},
      {"31022025", kMarch1Utc, 0},
      {"01-03-25", kMarch1Utc, 0},
  };
  // 5 March against 10:00 on 1 March is 3 days 14 hours early: truncated to -3, plus 1, it gives
  // -2. Text after the eighth digit is ignored, while a short, impossible or non-digit date gives
  // 0.
  for (const auto& c : cases) {
    EXPECT_EQ(days_since_install(c.install_date, c.issue_ms), c.days)
        << c.install_date << " at " << c.issue_ms;
  }
}

TEST(ReceiptSignatureTest, TheInternalDataIsOneAesBlockInBase32) {
  // echo -n 000000007e0000002b00000000000114 | xxd -r -p
  //   | openssl enc -aes-256-ecb -nopad -K 202122…3f | base32   (190fba3f2d67a2eb3cfd68848cf91c22)
  const InternalDataInput sale{DocKind::Sale, RunningTotals{1'050, 0}, 11'600, 43, "31052024",
                               kIssuedAt};
  // 1,050 and 11,600 cents are 10 + 116 = 126 shillings, 7e in hex; receipt 43 is 2b and day 276
  // is 0114. That is the block encrypted in the command above.
  EXPECT_EQ(failure(internal_data(sale, kIntrlKey)), "DEH3UPZNM6ROWPH5NCCIZ6I4EI");
  // Each term is rounded down on its own: 10.99 + 115.99 shillings is still 10 + 115.
  const InternalDataInput rounded{DocKind::Sale, RunningTotals{1'099, 0}, 11'599, 44, "31052024",
                                  kIssuedAt};
  const auto other = internal_data(rounded, kIntrlKey);
  ASSERT_TRUE(other);
  // 16 bytes are 128 bits; at five bits a character that takes 26, the last one only partly used.
  EXPECT_EQ(other->size(), 26u);
  EXPECT_EQ(other->find('='), std::string::npos);
  EXPECT_EQ(failure(internal_data(sale, "bad key")), kRefused);
}

// PIN, branch "00" and signature follow `Data=` without separators, and only the host differs
// between the two environments.
TEST(ReceiptSignatureTest, TheQrLinkOpensTheDevicesPortal) {
  const KraPortals portals;
  EXPECT_EQ(receipt_qr_url(portals, station("production"), "FOO6OCQKJITX2LIN"),
            "https://etims.kra.go.ke/common/link/etims/receipt/indexEtimsReceiptData?Data="
            "P051234567X00FOO6OCQKJITX2LIN");
  EXPECT_EQ(receipt_qr_url(portals, station("sandbox"), "FOO6OCQKJITX2LIN"),
            "https://etims-sbx.kra.go.ke/common/link/etims/receipt/indexEtimsReceiptData?Data="
            "P051234567X00FOO6OCQKJITX2LIN");
}

}  // namespace
}  // namespace tavoro::etims::receipt_signature_test

// Writing and reading an entry's VAT analysis.
#include "db/books/money/vat_lines.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/vat_rates.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditVatOverride{"vat.override", kAuditOpen};

// Kept in the order of VatKind, Sale then Purchase. The words are stored in entry_vat.kind and
// compared again on reading, so changing one would make older rows look like the other kind.
constexpr std::array<std::string_view, 2> kVatKindWords{"sale", "purchase"};

// Widens before negating, so the sign is dropped in the wider type; -11'600 gives 11'600.
core::Wide magnitude(core::Amount amount) {
  const core::Wide wide = amount;
  return wide < 0 ? -wide : wide;
}

}  // namespace

core::Result<core::CheckedVat> read_vat_row(const RowMap& row) {
  const std::string_view class_word = TAVORO_TRY(row_str(row, "tax_class"));
  const std::optional<core::TaxClass> tax_class = core::parse_tax_class(class_word);
  // An unknown class word in a stored row is reported as a storage error, not as bad input.
  if (!tax_class) return std::unexpected(core::storage_error());
  const std::int64_t rate = TAVORO_TRY(row_int(row, "rate_bps"));
  if (rate < INT32_MIN || rate > INT32_MAX) return std::unexpected(core::storage_error());
  const std::int64_t net = TAVORO_TRY(row_int(row, "net"));
  const std::int64_t vat = TAVORO_TRY(row_int(row, "vat"));
  core::CheckedVat checked{.rate_bps = rate, .tax_class = *tax_class};
  checked.net = TAVORO_TRY(core::safe_amount(net));
  checked.vat = TAVORO_TRY(core::safe_amount(vat));
  return checked;
}

std::string_view vat_kind_word(VatKind kind) {
  return core::enum_word(kVatKindWords, kind);
}

// An account without a role passes, as does every role but receivables.
core::Status refuse_receivables_account(std::optional<core::AccountRole> role) {
  if (role == core::AccountRole::Receivables) {
    return std::unexpected(core::invalid_input(
        "Use invoice matching for receivables. Record or match the invoice payment instead."));
  }
  return {};
}

core::Result<std::int64_t> vat_rate_of(BooksContext& books, const core::VatIncluded& vat,
                                       std::string_view date) {
  // The presence of a rate is tested, not its value, so an explicit 0 is used and does not fall
  // through to the class.
  if (vat.rate_bps) return *vat.rate_bps;
  if (vat.tax_class == core::TaxClass::Reduced) return kReducedVatRateBps;
  if (vat.tax_class != core::TaxClass::Standard) return 0;
  // Only the standard class depends on the pack and the date, so the other classes return before
  // the company is read.
  const std::optional<std::string> pack = TAVORO_TRY(company_pack_id(books));
  const std::uint32_t standard_rate =
      TAVORO_TRY(core::standard_vat_rate_on(pack.value_or(""), date));
  return standard_rate;
}

// Adds up the rows per class before writing. Standard rows of 10'000 with 1'600 at 1600 and 5'000
// with 700 at 1400 become one row of 15'000 with 2'300 at 1600. It opens no transaction itself, so
// the caller's write must cover all the inserts for them to stand or fall together.
core::Status insert_entry_vat(BooksContext& books, std::string_view entry_id, VatKind kind,
                              std::span<const core::CheckedVat> rows) {
  struct ClassTotal {
    core::Wide net = 0;
    core::Wide vat = 0;
    std::int64_t rate_bps = 0;
  };
  // One slot per class, indexed by the enum's value. The same index picks the word from
  // kTaxClassWords below, so both must keep one order.
  std::array<ClassTotal, core::kTaxClassWords.size()> totals{};
  for (const core::CheckedVat& row : rows) {
    ClassTotal& total = totals[static_cast<std::size_t>(row.tax_class)];
    // The range is checked at every addition, so a total that leaves it fails even if a later row
    // would bring it back.
    total.net = TAVORO_TRY(core::safe_amount(total.net + row.net));
    total.vat = TAVORO_TRY(core::safe_amount(total.vat + row.vat));
    total.rate_bps = std::max(total.rate_bps, row.rate_bps);
  }
  for (std::size_t i = 0; i < totals.size(); ++i) {
    const ClassTotal& total = totals[i];
    // Both sums must be zero to skip a class; a zero net with VAT left over is still written.
    if (total.net == 0 && total.vat == 0) continue;
    TAVORO_TRY(
        sql_execute(books.connection,
                    "INSERT INTO entry_vat(entry_id,kind,tax_class,rate_bps,net,vat) "
                    "VALUES(?,?,?,?,?,?)",
                    {std::string(entry_id), std::string(vat_kind_word(kind)),
                     std::string(core::kTaxClassWords[i]), total.rate_bps,
                     static_cast<std::int64_t>(total.net), static_cast<std::int64_t>(total.vat)}));
  }
  return {};
}

core::Status record_vat_override(BooksContext& books, std::string_view entry_id,
                                 core::Amount amount, const core::VatIncluded& vat,
                                 std::int64_t rate_bps, core::Amount vat_used) {
  // Without a fixed VAT the amount used was not overridden, so there is nothing to audit.
  if (!vat.vat) return {};
  // Sizes are compared without signs, as amounts may be negative. For -11'600 at 1600 the VAT
  // worked out is 1'600, so a used VAT of -1'600 writes nothing and -1'601 writes a record.
  const core::Amount size = TAVORO_TRY(core::safe_amount(magnitude(amount)));
  const core::Amount worked_out = TAVORO_TRY(core::inclusive_tax_bps(size, rate_bps));
  const core::Wide used = magnitude(vat_used);
  if (used == worked_out) return {};
  std::optional<std::string> reason;
  // A reason of white space alone counts as none and is logged as null.
  if (vat.override_reason && !trim_white_space(*vat.override_reason).empty()) {
    reason = std::string(trim_white_space(*vat.override_reason));
  }
  core::Json detail = {{"entryId", entry_id},
                       {"workedOut", worked_out},
                       {"used", static_cast<std::int64_t>(used)},
                       {"reason", reason ? core::Json(*reason) : core::Json(nullptr)}};
  return write_audit_log(books, kAuditVatOverride, detail);
}

core::Result<std::vector<core::CheckedVat>> entry_vat_signed_rows(BooksContext& books,
                                                                  std::string_view entry_id,
                                                                  VatKind kind) {
  std::vector<core::CheckedVat> rows;
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    core::CheckedVat vat = TAVORO_TRY(read_vat_row(row));
    const std::string_view row_kind = TAVORO_TRY(row_str(row, "kind"));
    // Rows of the other kind count against the one asked for: a purchase net of 15'000 reads as
    // -15'000 for sales.
    if (row_kind != vat_kind_word(kind)) {
      vat.net = -vat.net;
      vat.vat = -vat.vat;
    }
    rows.push_back(vat);
    return RowFlow::Continue;
  };
  // The order is that of the stored words, so purchase rows come before sale rows whichever kind
  // is asked for.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT * FROM entry_vat WHERE entry_id=? ORDER BY kind,tax_class",
                            {std::string(entry_id)}, add));
  return rows;
}

core::Result<std::vector<Account>> vat_role_accounts(BooksContext& books,
                                                     std::span<const core::AccountRole> roles) {
  std::vector<Account> accounts;
  for (const core::AccountRole role : roles) {
    std::optional<Account> account = TAVORO_TRY(find_account_for_role(books, role));
    // A role without an account is skipped, so the result can be shorter than roles and must not
    // be matched to it by position.
    if (account) accounts.push_back(std::move(*account));
  }
  return accounts;
}

}  // namespace tavoro::db

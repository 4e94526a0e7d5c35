/*
 * Lists the purchase VAT whose evidence does not pass the pack's check. One query brings each
 * purchase row with its evidence, contact and live reversal; the callback drops the rows that pass
 * and adds one or two items for each of the others, and a final sort puts the list in date order.
 */
#include "db/purchases_links/input_vat_left_out.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "pack-ke/purchase_evidence.hpp"

namespace tavoro::db {
namespace {

// Each purchase row with VAT up to the day, the date its live reversal (if any)
// stands on, the entry's evidence, and the KRA PIN and name of the contact its
// lines name first, as the purchases file reads them.
constexpr std::string_view kPurchaseVatSql =
    "SELECT e.date,(SELECT r.date FROM entries r JOIN entry_state rs ON rs.entry_id=r.id AND "
    "rs.live=1 WHERE r.reverses_id=e.id AND r.date<=?1 ORDER BY r.seq LIMIT 1),v.vat,"
    "p.supplier_tax_id,p.invoice_ref,coalesce(p.informal_seller,0),c.tax_id,"
    "coalesce(nullif(trim(p.supplier_name),''),nullif(trim(c.name),''),nullif(trim(e.memo),''),"
    "'Purchase') FROM entry_vat v JOIN entries e ON e.id=v.entry_id LEFT JOIN purchase_evidence "
    "p ON p.entry_id=e.id LEFT JOIN contacts c ON c.id=(SELECT l.contact_id FROM entry_lines l "
    "WHERE l.entry_id=e.id AND l.contact_id IS NOT NULL ORDER BY l.line_no LIMIT 1) WHERE "
    "v.kind='purchase' AND v.tax_class IN ('standard','reduced') AND v.vat<>0 AND e.date<=?1 "
    "ORDER BY e.date,e.seq,v.tax_class";

// The first of the texts that reads as a KRA PIN once normalised, else none.
std::optional<std::string> readable_pin(std::optional<std::string_view> evidence,
                                        std::optional<std::string_view> contact) {
  // Evidence comes before the contact, but only if it reads: an unreadable PIN in the evidence
  // falls through to the contact's instead of ending the search.
  for (const std::optional<std::string_view>& text : {evidence, contact}) {
    if (!text) continue;
    std::string pin = pack_ke::normalise_kra_pin(*text);
    if (pack_ke::is_kra_pin(pin)) return pin;
  }
  return std::nullopt;
}

}  // namespace

core::Result<std::vector<core::VatLeftOut>> input_vat_left_out(BooksContext& books,
                                                               std::string_view to) {
  std::vector<core::VatLeftOut> left_out;
  TAVORO_TRY(query_each_column_row(
      books.connection, kPurchaseVatSql, {std::string(to)},
      [&left_out](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view date = TAVORO_TRY(row.text(0));
        const std::optional<std::string_view> reversed_on = TAVORO_TRY(row.optional_text(1));
        const std::int64_t stored_vat = TAVORO_TRY(row.integer(2));
        // An amount that `safe_amount` refuses ends the whole read with its error, so no partial
        // list is returned.
        const core::Amount vat = TAVORO_TRY(core::safe_amount(stored_vat));
        const std::optional<std::string_view> evidence_pin = TAVORO_TRY(row.optional_text(3));
        const std::optional<std::string_view> invoice = TAVORO_TRY(row.optional_text(4));
        const std::int64_t informal_seller = TAVORO_TRY(row.integer(5));
        const bool informal = informal_seller != 0;
        const std::optional<std::string_view> contact_pin = TAVORO_TRY(row.optional_text(6));
        const std::string_view name = TAVORO_TRY(row.text(7));
        pack_ke::EvidencePurchase purchase;
        purchase.supplier_pin = readable_pin(evidence_pin, contact_pin);
        if (invoice) purchase.invoice_ref = std::string(*invoice);
        purchase.informal = informal;
        const pack_ke::EvidenceCheck check = pack_ke::check_purchase_evidence(purchase, {});
        if (check == pack_ke::EvidenceCheck::Ok) return RowFlow::Continue;
        // Compares the year and month, the first seven characters. A purchase of 2024-03-05
        // reversed on 2024-03-28 adds nothing, as both fall in 2024-03.
        if (reversed_on && reversed_on->substr(0, 7) == date.substr(0, 7)) return RowFlow::Continue;
        const std::string reason(pack_ke::evidence_check_word(check));
        left_out.push_back({std::string(name), std::string(date), vat, reason});
        // Reversed in another month, the VAT is taken back on the reversal's day: 1600 bought on
        // 2024-03-05 and reversed on 2024-04-02 gives 1600 in March and -1600 in April. The query
        // ignores reversals after `to`, so with `to` at 2024-03-31 only the first item appears.
        if (reversed_on) {
          left_out.push_back({std::string(name), std::string(*reversed_on), -vat, reason});
        }
        return RowFlow::Continue;
      }));
  // The query orders by purchase date, but a reversal is added right after its purchase and may be
  // later than the purchases that follow. A stable sort keeps the query's order within a day.
  std::ranges::stable_sort(left_out, {}, &core::VatLeftOut::date);
  return left_out;
}

}  // namespace tavoro::db

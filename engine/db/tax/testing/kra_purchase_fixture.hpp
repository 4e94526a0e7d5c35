// A dispatch fixture for KRA supplier invoices over the bills fixture's Kenyan
// book: invoices saved through the entry as the interface saves a fetched
// page, their lines read, expenses standing in the journal to match, and the
// acceptance called with its answer per line.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/books/journal/entry_writer.hpp"
#include "db/purchases/testing/bill_issue_fixture.hpp"

namespace tavoro::db::test_support {

class KraPurchaseTest : public BillIssueTest {
 public:
  // One line of KRA's record, VAT included in its total.
  static core::Json kra_line(std::string_view name, std::int64_t total,
                             std::string_view tax_type = "B", double quantity = 1) {
    core::Json line = {
        {"name", name}, {"quantity", quantity}, {"unitPrice", total}, {"total", total}};
    if (!tax_type.empty()) line["taxType"] = tax_type;
    return line;
  }

  // A fetched invoice of the supplier Mombasa Stationers (PIN P051234567X)
  // whose record holds the lines; its total is theirs and its tax as given.
  static core::Json purchase(std::string_view id, core::Json lines,
                             std::optional<std::int64_t> tax = std::nullopt) {
    std::int64_t total = 0;
    for (const core::Json& line : lines) total += line["total"].get<std::int64_t>();
    core::Json row = {{"id", id},
                      {"supplierName", "Mombasa Stationers"},
                      {"supplierPin", "P051234567X"},
                      {"invoiceNumber", "INV-7"},
                      {"date", "2024-02-20"},
                      {"total", total},
                      {"fetchedAt", "2024-03-01T09:00:00Z"}};
    if (tax) row["tax"] = *tax;
    row["raw"] = {{"id", id}, {"lines", std::move(lines)}};
    return row;
  }

  void save(core::Json rows) { answered("etimsSavePurchases", {std::move(rows)}); }

  core::Json stored(std::string_view id) {
    for (const core::Json& row : answered("etimsPurchases", {})) {
      if (row["id"] == id) return row;
    }
    ADD_FAILURE() << "no purchase " << id;
    return core::Json();
  }

  core::Json lines_of(std::string_view id) {
    return answered("etimsPurchaseLines", {core::Json(id)});
  }

  // One answer per KRA line in order, each not stock.
  static core::Json not_stock(std::size_t count) {
    core::Json lines = core::Json::array();
    for (std::size_t i = 0; i < count; ++i) lines.push_back({{"index", i}, {"itemId", nullptr}});
    return lines;
  }

  // An expense of `amount` on the account of `code` paid from the bank,
  // posted as the user would record it; with `vat`, that much of it on VAT
  // input. Its entry id.
  std::string expense(std::string_view code, std::int64_t amount, std::int64_t vat = 0) {
    core::JournalDraft draft;
    draft.date = "2024-02-18";
    draft.memo = "Stationery";
    draft.lines.push_back({account(code), amount - vat, std::nullopt, std::nullopt, {}});
    if (vat != 0) draft.lines.push_back({account("1300"), vat, std::nullopt, std::nullopt, {}});
    draft.lines.push_back({account("1020"), -amount, std::nullopt, std::nullopt, {}});
    const auto entry = post_entry(books(), draft);
    EXPECT_TRUE(entry) << entry.error().message;
    return entry ? entry->meta.id : std::string();
  }
};

}  // namespace tavoro::db::test_support

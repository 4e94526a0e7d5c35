// Assets: a class, a laptop and a printer bought, depreciation caught up, run
// and undone, the laptop moved to the other shop and handed to Amina, the
// printer sold and the sale undone.
#pragma once

#include <string>
#include <vector>

#include "db/assets/testing/asset_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

// Looks up the class under the label "computers", so it can be called only once saveAssetClass has
// run. Amounts are in cents: a cost of 90'000 is 900.00.
inline core::Json bought_asset(DrivenBook& book, std::string_view name, std::int64_t cost) {
  return {{"name", name},
          {"classId", book.id("computers")},
          {"acquisitionDate", "2024-02-01"},
          {"cost", cost},
          {"fundingAccount", account_id(book, "1020")}};
}

// The laptop is carried through the move and the handover, while the printer exists to be sold, so
// the sale does not take away the asset the other drivers use.
inline std::vector<WriteDriver> assets_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  // One fixed date serves for the drivers that share this read: 31 March 2024 is later than the
  // dates they give, the last being the sale on 5 March, and it closes the period that
  // runDepreciation books. The call names no asset, so it asks for the register as a whole.
  const auto read_laptop = [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
    return ReadCall{"assetRegister", {{{"asAt", "2024-03-31"}}}};
  };
  return {
      {"saveAssetClass",
       [](DrivenBook& book) -> Args {
         // Both accounts are made before the class, because the callback passed below finds
         // accounts by querying this book at the moment it is called.
         for (const auto& [code, name] :
              {std::pair{"1500", "Equipment"}, std::pair{"1510", "Equipment depreciation"}}) {
           book.must("createAccount", {{{"code", code}, {"name", name}, {"type", "asset"}}});
         }
         return {asset_class_json([&book](std::string_view code) { return account_id(book, code); },
                                  "Computers", "straight_line", 36)};
       },
       "computers"},
      {"createAsset",
       [](DrivenBook& book) -> Args {
         // The printer is created and kept by hand, since a driver's own label holds just the
         // result of the driven call, here the laptop.
         book.keep("printer", book.must("createAsset", {bought_asset(book, "Printer", 30'000)}));
         return {bought_asset(book, "Laptop", 90'000)};
       },
       "laptop", read_laptop},
      {"catchUpDepreciation",
       [](DrivenBook&) -> Args {
         // Stops at February so that March is left for runDepreciation, whose result is kept as
         // "march" for the undo that follows.
         return {"2024-01", "2024-02"};
       },
       "", read_laptop},
      {"runDepreciation",
       [](DrivenBook&) -> Args {
         return {{{"period", "2024-03"}}};
       },
       "march"},
      {"undoDepreciation",
       [](DrivenBook& book) -> Args {
         return {book.id("march"), "Booked too early"};
       },
       "", read_laptop},
      {"transferAsset",
       [](DrivenBook& book) -> Args {
         // The "branch" field takes the id kept as "store", not the one kept under the label
         // "branch".
         return {{{"assetId", book.id("laptop")},
                  {"date", "2024-03-01"},
                  {"note", "Moved"},
                  {"branch", book.id("store")}}};
       },
       "", read_laptop},
      {"handoverAsset",
       [](DrivenBook& book) -> Args {
         return {{{"assetId", book.id("laptop")},
                  {"toEmployeeId", book.id("amina")},
                  {"onDate", "2024-03-02"},
                  {"note", "handover on A"}}};
       },
       "", read_laptop},
      {"disposeAsset",
       [](DrivenBook& book) -> Args {
         // Sold for 200.00 against a cost of 300.00, so proceeds and cost differ. The result is
         // kept as "sold", and undoAssetEntry passes its id as the entry to undo.
         return {{{"assetId", book.id("printer")},
                  {"date", "2024-03-05"},
                  {"proceeds", 20'000},
                  {"proceedsAccount", account_id(book, "1020")},
                  {"note", "Sold"}}};
       },
       "sold", read_laptop},
      {"undoAssetEntry",
       [](DrivenBook& book) -> Args {
         return {{{"entryId", book.id("sold")}, {"note", "Sale fell through"}}};
       },
       "", read_laptop},
  };
}

}  // namespace tavoro::db::test_support

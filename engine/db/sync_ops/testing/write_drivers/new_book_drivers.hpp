// Writes that change something only on a book that is new, driven on a pair
// of their own that has just met: a register brought in as opening assets
// before any depreciation run, whose opening entry, dated the day before the
// books start, would stop the switch from another system driven on the main
// book ("Your opening balances are dated ...").
#pragma once

#include <string>
#include <vector>

#include "db/assets/testing/asset_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/books_drivers.hpp"

namespace tavoro::db::test_support {

inline std::vector<WriteDriver> new_book_drivers() {
  using core::Json;
  using Args = std::vector<Json>;
  return {
      {"assetImportCsv",
       [](DrivenBook& book) -> Args {
         book.must("setupCompany", {setup_input_of(read_pack("ke"), "2024-01-01")});
         book.must("setModuleEnabled", {"assets", true});
         for (const auto& [code, name] :
              {std::pair{"1500", "Furniture"}, std::pair{"1510", "Furniture depreciation"}}) {
           book.must("createAccount", {{{"code", code}, {"name", name}, {"type", "asset"}}});
         }
         const Json furniture = book.must(
             "saveAssetClass",
             {asset_class_json([&book](std::string_view code) { return account_id(book, code); },
                               "Furniture", "straight_line", 60)});
         // An opening asset is depreciated through the day before the books start.
         return {
             "tag,name,class_id,branch,custodian_employee,acquisition_date,cost_minor,"
             "residual_minor,accumulated_depreciation_minor,depreciated_to,serial,notes,"
             "status,bill_line_reference\r\nOLD-1,Desk," +
             furniture["id"].get<std::string>() +
             ",,,2020-06-01,40000,0,10000,2023-12-31,,From the old register,active,\r\n"};
       },
       "",
       [](DrivenBook&, const Json&) -> std::optional<ReadCall> {
         return ReadCall{"assetRegister", {{{"asAt", "2024-01-31"}}}};
       }},
  };
}

}  // namespace tavoro::db::test_support

// The books every eTIMS road across two devices starts from: a Kenyan company
// registered for VAT with eTIMS on.
#pragma once

#include "db/base/testing/pack_fixture.hpp"
#include "db/sync_ops/testing/write_drivers/driven_book.hpp"

namespace tavoro::db::test_support {

inline void open_etims_books(DrivenBook& book) {
  book.must("setupCompany", {setup_input_of(read_pack("ke"), "2024-01-01")});
  book.must("setModuleEnabled", {"etims", true});
  book.must("setBusinessProfile", {{{"vatRegistered", true}}});
}

}  // namespace tavoro::db::test_support

// A fresh book for the HR settings and pack tests, with helpers to put a
// company on a pack and to store a settings document as it stands.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db::test_support {

class HrSettingsTest : public BooksTest {
 protected:
  void use_pack(std::string_view pack_id) {
    core::Json company = core::Json::object();
    company["packId"] = std::string(pack_id);
    ASSERT_TRUE(set_meta_value(*ctx, "company", company.dump()));
  }

  // Stores the text unchecked, as a book written by an older build might hold it.
  void store_settings(std::string_view text) {
    ASSERT_TRUE(sql_execute(db(),
                            "INSERT INTO hr_settings(id,data_json) VALUES(1,?) "
                            "ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json",
                            {SqlValue(std::string(text))}));
  }

  // The default record's JSON form with `overrides` as its packOverrides.
  void store_overrides(const core::Json& overrides) {
    core::Json settings = hr_settings_json(HrSettings{});
    settings["packOverrides"] = overrides;
    store_settings(settings.dump());
  }
};

inline core::Json override_of(std::string_view field, core::Json value,
                              std::string_view note = "Agreed with the union") {
  core::Json item = core::Json::object();
  item["field"] = std::string(field);
  item["value"] = std::move(value);
  item["note"] = std::string(note);
  return item;
}

}  // namespace tavoro::db::test_support

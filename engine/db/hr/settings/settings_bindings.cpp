#include "db/hr/settings/settings_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> save_hr_settings_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const HrSettings saved = TAVORO_TRY(save_hr_settings(books, argument_at(args, 0)));
  return hr_settings_json(saved);
}

core::Result<core::Json> seed_hr_defaults_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json>) {
  const HrSettings seeded = TAVORO_TRY(seed_hr_defaults(books));
  return hr_settings_json(seeded);
}

}  // namespace

BindingTable hr_settings_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"saveHrSettings", save_hr_settings_body},
      {"seedHrDefaults", seed_hr_defaults_body},
  };
  return kBindings;
}

}  // namespace tavoro::db

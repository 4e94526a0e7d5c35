#include "db/hr/settings/settings_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/checklists/checklists.hpp"
#include "db/hr_links/settings.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> save_hr_settings_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const HrSettings saved = TAVORO_TRY(save_hr_settings(books, argument_at(args, 0)));
  return hr_settings_json(saved);
}

// Reading writes nothing: before any save the readers' defaults are the
// settings, and what needs a default template puts it in place itself.
core::Result<core::Json> hr_settings_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json>) {
  const HrSettings settings = TAVORO_TRY(load_hr_settings(books));
  return hr_settings_json(settings);
}

core::Result<core::Json> seed_hr_defaults_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json>) {
  // The default checklists are HR's, above the settings, so they join the
  // seeding's write here; an existing template of either id is kept.
  HrSettings seeded;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    TAVORO_TRY(ensure_default_checklist(ctx, "onboarding"));
    TAVORO_TRY(ensure_default_checklist(ctx, "offboarding"));
    seeded = TAVORO_TRY(write_hr_defaults_seed(ctx));
    return {};
  }));
  return hr_settings_json(seeded);
}

}  // namespace

BindingTable hr_settings_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"hrSettings", hr_settings_body},
      {"saveHrSettings", save_hr_settings_body},
      {"seedHrDefaults", seed_hr_defaults_body},
  };
  return kBindings;
}

}  // namespace tavoro::db

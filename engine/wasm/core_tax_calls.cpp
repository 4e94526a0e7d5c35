// The country packs' tax workings in the core module: the screens list a pack's
// workings and run one over the records they already hold, so no tax rule is
// written again in the interface. The id's prefix picks the pack.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/tax_working.hpp"
#include "pack-ke/tax_workings.hpp"
#include "pack-za/tax_workings.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/module_args.hpp"

namespace tavoro::wasm::core_calls {
namespace {

std::span<const core::TaxWorkingKind> pack_workings(std::string_view pack_id) {
  if (pack_id == "ke") return pack_ke::ke_tax_workings();
  if (pack_id == "za") return pack_za::za_tax_workings();
  return {};
}

}  // namespace

Result<Json> tax_workings(const Json& args) {
  const std::string pack_id = TAVORO_TRY(read_text(arg(args, 0)));
  Json list = Json::array();
  for (const core::TaxWorkingKind& kind : pack_workings(pack_id)) {
    list.push_back({{"id", kind.id}, {"periodKind", kind.period_kind}});
  }
  return list;
}

Result<Json> tax_working(const Json& args) {
  const std::string id = TAVORO_TRY(read_text(arg(args, 0)));
  const core::TaxWorkingInput input = TAVORO_TRY(core::read_tax_working_input(arg(args, 1)));
  Result<core::TaxWorkingResult> worked =
      std::unexpected(core::out_of_coverage(core::kNoPackTaxWorking));
  if (id.starts_with("ke.")) {
    worked = pack_ke::ke_tax_working(id, input);
  } else if (id.starts_with("za.")) {
    worked = pack_za::za_tax_working(id, input);
  }
  if (!worked) return std::unexpected(std::move(worked).error());
  return core::write_tax_working_result(*worked);
}

}  // namespace tavoro::wasm::core_calls

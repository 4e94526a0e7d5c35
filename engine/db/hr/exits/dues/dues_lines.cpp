/*
 * Builds one component line of the final dues from the pack's rules, a computed amount and the
 * overrides a person entered. The item must have a rule, even when everything on it is overridden.
 * An override under the bare item name replaces the amount, and one under the item and a flag name
 * replaces that flag; the rest comes from the rule. The first error ends the work, so no
 * half-built line is returned.
 */
#include <string>

#include "db/hr/exits/dues/final_dues.hpp"

namespace tavoro::db {

core::Result<bool> component_flag(const std::vector<ExitOverride>& overrides, std::string_view item,
                                  std::string_view flag, bool rule_value) {
  // For item severance and flag taxable the field is severance.taxable, distinct from plain
  // severance, which carries the amount.
  const std::string field = std::string(item) + "." + std::string(flag);
  const core::Json* value = find_override(overrides, field);
  if (value == nullptr) return rule_value;
  // A number or a quoted true is refused, not converted.
  if (!value->is_boolean()) {
    return std::unexpected(core::invalid_input("A component flag must be true or false"));
  }
  return value->get<bool>();
}

core::Result<DuesLine> make_dues_line(const std::vector<pack_ke::ComponentFlags>& rules,
                                      std::string_view item, core::Amount amount,
                                      std::string_view explanation,
                                      const std::vector<ExitOverride>& overrides) {
  const auto rule = std::ranges::find(rules, item, &pack_ke::ComponentFlags::item);
  if (rule == rules.end()) {
    return std::unexpected(
        core::invalid_input("Set country final-dues component rules before calculating final pay"));
  }
  if (const core::Json* value = find_override(overrides, item)) {
    if (!value->is_number_integer()) {
      return std::unexpected(core::invalid_input("Enter whole minor units for the amount"));
    }
    // Each integer is read by its own signedness and widened first, so an unsigned value above the
    // signed 64-bit range reaches safe_amount as entered instead of wrapping to a negative.
    amount = TAVORO_TRY(core::safe_amount(value->is_number_unsigned()
                                              ? core::Wide{value->get<std::uint64_t>()}
                                              : core::Wide{value->get<std::int64_t>()}));
  }
  const bool taxable = TAVORO_TRY(component_flag(overrides, item, "taxable", rule->taxable));
  const bool nssf = TAVORO_TRY(component_flag(overrides, item, "nssf", rule->nssf));
  const bool shif = TAVORO_TRY(component_flag(overrides, item, "shif", rule->shif));
  const bool ahl = TAVORO_TRY(component_flag(overrides, item, "ahl", rule->ahl));
  return DuesLine{.amount = amount,
                  .item = std::string(item),
                  .taxable = taxable,
                  .nssf = nssf,
                  .shif = shif,
                  .ahl = ahl,
                  .verified = rule->verified,
                  .spreading = rule->spreading,
                  .explanation = std::string(explanation)};
}

}  // namespace tavoro::db

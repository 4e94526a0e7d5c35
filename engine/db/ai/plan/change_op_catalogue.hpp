// The assistant's vocabulary of changes: the 45 operations it may propose, each
// with the module it belongs to, the kind of record it works on, the grants
// the acting person must hold and the action class it carries, in the order of
// the operation variants; and the five older direct assistant methods that
// each stand for one of them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tavoro::changes {
enum class AiActionClass : std::uint8_t;
}  // namespace tavoro::changes

namespace tavoro::db {

using changes::AiActionClass;

// Above every class: the domain planner decides the class from what the
// operation does (an invoice that stays a draft, or one that is issued).
inline constexpr AiActionClass kClassByEffect = static_cast<AiActionClass>(255);

struct ChangeOpEntry {
  std::string_view op;
  // The engine method that names the operation, and those its plan is built
  // from: documentation only, the domain planners choose the real steps.
  std::string_view method;
  std::string_view module;  // empty: the core books, which no switch turns off
  std::string_view kind;
  std::span<const std::string_view> permissions;  // all required, in order
  std::span<const std::string_view> step_methods;
  AiActionClass action_class;
  std::string_view description;
};

// The 45 rows, row i being the operation of variant i.
std::span<const ChangeOpEntry> change_op_table();

// The row of an op name, compared byte for byte; none for any other text.
const ChangeOpEntry* find_change_op(std::string_view op);

// The operation an older direct assistant method stands for (aiCategorise,
// aiUpdateTransaction, aiSplitTransaction, aiCreateContact, aiUpdateContact);
// none for any other method.
std::optional<std::string_view> legacy_ai_method_op(std::string_view method);

}  // namespace tavoro::db

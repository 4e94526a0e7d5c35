// The method registry and the grant vocabulary: every method callable by name with
// its grant, module and kind, the 33 grants with their labels and the 12 built-in
// roles. Constant data compiled into the program; lookups allocate nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tavoro::core {

enum class MethodKind { Read, Write, Admin, LocalOnly };

// One registry row. An empty permission or module means the method has none.
struct MethodEntry {
  std::string_view name;
  std::string_view permission;
  std::string_view module;
  MethodKind kind;
};

struct GrantLabel {
  std::string_view grant;
  std::string_view label;
};

struct BuiltinRole {
  std::string_view name;
  std::span<const std::string_view> grants;
};

inline constexpr std::size_t kMethodCount = 786;
inline constexpr std::size_t kGrantCount = 33;
inline constexpr std::size_t kBuiltinRoleCount = 12;

// The row whose name equals `name` byte for byte (case matters, no trimming), or
// nullptr when no method has that name.
const MethodEntry* find_method(std::string_view name);

std::span<const MethodEntry> method_table();

// The grants with their screen labels, in the grant table's order.
std::span<const GrantLabel> grant_labels();

// The grant names alone in the same order: exactly the device owner's grants.
std::span<const std::string_view> grant_names();

// The built-in roles in their fixed order, each with its grants in order.
std::span<const BuiltinRole> builtin_roles();

}  // namespace tavoro::core

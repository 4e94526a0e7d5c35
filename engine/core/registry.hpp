// The method registry and the grant vocabulary: every method callable by name with
// its grant, module, kind and the facts the dispatcher and the hosts read about
// it, the 33 grants with their labels and the 12 built-in roles. Constant data
// compiled into the program; lookups allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavoro::core {

enum class MethodKind { Read, Write, Admin, LocalOnly };

// What else a method is, one bit each; a row names the facts it has. Every list
// of methods the dispatcher or a host keeps is one of these, so a method is
// added in one place.
enum class MethodFact : std::uint16_t {
  None = 0,
  Batchable = 1U << 0,          // may be a step of `batch`
  TillFree = 1U << 1,           // callable while the till is locked, by anyone
  BranchOpen = 1U << 2,         // open to a member restricted to some branches
  HostServed = 1U << 3,         // the desktop host answers it itself, after the head's checks
  NoArgument = 1U << 4,         // refused with any argument (self-service)
  OneArgument = 1U << 5,        // refused with a second argument (self-service)
  AiCeiling = 1U << 6,          // the assistant may never call it
  AiFree = 1U << 7,             // the assistant may call it with no grant check
  AiOwnGrant = 1U << 8,         // the assistant needs the row's own grant for it
  AiWhileOff = 1U << 9,         // the assistant may call it while switched off for the book
  ApiSurface = 1U << 10,        // on the public surface for api keys
  ExtensionSurface = 1U << 11,  // on the public surface for extensions too
  PrincipalCeiling = 1U << 12,  // refused to api keys and extensions even on the surface
};

constexpr MethodFact operator|(MethodFact a, MethodFact b) {
  return static_cast<MethodFact>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}

// One registry row. An empty permission or module means the method has none.
struct MethodEntry {
  std::string_view name;
  std::string_view permission;
  std::string_view module;
  MethodKind kind;
  MethodFact facts = MethodFact::None;

  constexpr bool has(MethodFact fact) const {
    return (static_cast<std::uint16_t>(facts) & static_cast<std::uint16_t>(fact)) != 0;
  }
};

// Whether the method is a registry row with the fact; an unknown method has none.
bool method_has(std::string_view name, MethodFact fact);

struct GrantLabel {
  std::string_view grant;
  std::string_view label;
};

struct BuiltinRole {
  std::string_view name;
  std::span<const std::string_view> grants;
};

inline constexpr std::size_t kMethodCount = 799;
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

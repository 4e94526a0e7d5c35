// The compact JSON text of records read by shape (the assistant's change
// records, an extension's manifest), byte for byte: hashes are taken over it
// (a plan's preview), so the same record gives the same bytes on every run. No white space; texts
// escaped as every engine reply escapes them; integers in plain decimal; a double in its shortest
// form that reads back, always with a point or an exponent (100.0, 1.5, 1e16, 1.5e-7, -0.0), and
// null when not finite.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace tavoro::core {

void append_text(std::string& out, std::string_view text);
void append_integer(std::string& out, std::int64_t value);
void append_unsigned(std::string& out, std::uint64_t value);
void append_double(std::string& out, double value);

// A value tree's text, each object's members in ascending byte order of their
// names whatever order the tree holds them in.
void append_tree_text(std::string& out, const Json& value);
std::string tree_text(const Json& value);

// The tree's integer: unsigned when not negative, as the text reader holds it.
Json integer_value(std::int64_t value);

// Puts a member into a value tree's object at its place by name; a name
// already there has its value replaced.
void put_member(Json& object, std::string_view name, Json value);

}  // namespace tavoro::core

// A free JSON object (a slot's filter, what a golden test expects): any
// members, kept as a value tree and written back as read; any other JSON
// type, null included, is refused, so a key that may be null is optional.
#pragma once

#include "ext/manifest_kinds.hpp"

namespace tavoro::ext {

struct JsonObjectKind {
  using Value = Json;
  static ReadStatus read(const Json& value, Json& out);
  static void write_text(std::string& out, const Json& value);
  static Json tree(const Json& value);
};

}  // namespace tavoro::ext

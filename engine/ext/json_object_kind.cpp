/*
 * Accepts a JSON value only if it is an object, then leaves copying and writing to AnyJsonKind.
 */
#include "ext/json_object_kind.hpp"

namespace tavoro::ext {

ReadStatus JsonObjectKind::read(const Json& value, Json& out) {
  if (auto object = expect_object(value); !object) return object;
  return AnyJsonKind::read(value, out);
}

void JsonObjectKind::write_text(std::string& out, const Json& value) {
  AnyJsonKind::write_text(out, value);
}

Json JsonObjectKind::tree(const Json& value) {
  return AnyJsonKind::tree(value);
}

}  // namespace tavoro::ext

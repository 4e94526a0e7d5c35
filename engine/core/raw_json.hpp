// A JSON value a record keeps as it was given (an eTIMS payload, an extension's
// own data). Holds the value behind a pointer so record headers need only the
// forward-declared JSON type.
#pragma once

#include <memory>

#include "core/json.hpp"

namespace tavoro::core {

class RawJson {
 public:
  RawJson();  // JSON null
  explicit RawJson(Json value);
  RawJson(const RawJson& other);
  RawJson(RawJson&& other) noexcept;
  RawJson& operator=(const RawJson& other);
  RawJson& operator=(RawJson&& other) noexcept;
  ~RawJson();

  const Json& value() const { return *value_; }

  bool operator==(const RawJson& other) const;

 private:
  std::unique_ptr<Json> value_;  // never null, also after a move
};

}  // namespace tavoro::core

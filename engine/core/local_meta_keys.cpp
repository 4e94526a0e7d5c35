// The device-local meta keys.
#include "core/local_meta_keys.hpp"

#include <algorithm>

namespace tavoro::core {

bool local_only_meta_key(std::string_view key) {
  return std::ranges::find(kLocalMetaKeys, key) != kLocalMetaKeys.end() ||
         key.starts_with(kLocalMetaPrefix);
}

}  // namespace tavoro::core

// The device-local meta keys.
#include "core/local_meta_keys.hpp"

namespace tavoro::core {

bool local_only_meta_key(std::string_view key) {
  return key == "backup.secret" || key == "recon.device" || key.starts_with("sync.");
}

}  // namespace tavoro::core

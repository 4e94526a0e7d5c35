// SHA-256 in plain C++ (FIPS 180-4) for targets without a crypto library. The
// native build keeps it to cross-check the library's digest.
#pragma once

#include <string_view>

#include "core/sha256.hpp"

namespace tavoro::core {

Sha256Digest sha256_portable(std::string_view bytes);

}  // namespace tavoro::core

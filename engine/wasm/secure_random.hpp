// The compiled modules' secure random source: WASI random_get in the page (which
// the page answers from crypto.getRandomValues), the system's source natively.
#pragma once

#include "core/error.hpp"
#include "core/seal/backup.hpp"

namespace tavoro::wasm {

// The seal code takes its randomness as a fill function that cannot fail, so a
// failing source is remembered instead: whoever made something from the bytes
// checks failed() before answering it, and answers random_failure() instead.
class SecureRandom {
 public:
  core::seal::RandomFill fill();
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

core::EngineError random_failure();

}  // namespace tavoro::wasm

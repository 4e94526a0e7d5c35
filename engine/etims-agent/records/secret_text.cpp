#include "etims-agent/records/secret_text.hpp"

namespace tavoro::etims {

// Through a volatile pointer, so the stores are not dropped as dead before the free.
void SecretText::wipe() noexcept {
  volatile char* bytes = text_.data();
  for (std::size_t i = 0; i < text_.capacity(); ++i) bytes[i] = 0;
  text_.clear();
}

SecretText::SecretText(SecretText&& other) noexcept : text_(other.text_) {
  other.wipe();
}

SecretText& SecretText::operator=(const SecretText& other) {
  if (this != &other) {
    wipe();
    text_.shrink_to_fit();
    text_ = other.text_;
  }
  return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe();
    text_ = other.text_;
    other.wipe();
  }
  return *this;
}

}  // namespace tavoro::etims

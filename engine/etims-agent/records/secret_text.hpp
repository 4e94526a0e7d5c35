// A text that must not outlive its use in memory (an install token): its bytes,
// over the whole allocated buffer, are overwritten with zeros before the buffer
// is given back, whether the holder is dropped, assigned over or moved from.
#pragma once

#include <string>
#include <string_view>

namespace tavoro::etims {

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(const SecretText& other);
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText() { wipe(); }

  std::string_view view() const { return text_; }
  bool operator==(const SecretText& other) const { return text_ == other.text_; }

 private:
  void wipe() noexcept;

  std::string text_;
};

}  // namespace tavoro::etims

// The shell state objects, registered once at start in a fixed order and then
// asked for by type. Asking for a type that was never registered is a defect of
// the program, which stops it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavoro::desktop {

class ShellStates {
 public:
  template <class T>
  void add(std::shared_ptr<T> state) {
    entries_.push_back(Entry{key<T>(), std::move(state)});
  }

  template <class T>
  bool has() const {
    return find(key<T>()) != nullptr;
  }

  // Where T stands in the registration order; nothing when never registered.
  template <class T>
  std::optional<std::size_t> position() const {
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      if (entries_[at].key == key<T>()) return at;
    }
    return std::nullopt;
  }

  template <class T>
  std::shared_ptr<T> shared() const {
    const Entry* entry = find(key<T>());
    if (entry == nullptr) {
      std::fputs("A shell state was asked for before it was registered.\n", stderr);
      std::abort();
    }
    return std::static_pointer_cast<T>(entry->state);
  }

  template <class T>
  T& get() const {
    return *shared<T>();
  }

  std::size_t size() const { return entries_.size(); }

 private:
  using Key = const void*;
  struct Entry {
    Key key;
    std::shared_ptr<void> state;
  };

  // One address per type, without run-time type information.
  template <class T>
  static Key key() {
    static const char tag = 0;
    return &tag;
  }

  const Entry* find(Key wanted) const {
    for (const Entry& entry : entries_) {
      if (entry.key == wanted) return &entry;
    }
    return nullptr;
  }

  std::vector<Entry> entries_;
};

}  // namespace tavoro::desktop

// The session state a domain keeps on an open book. The base holds one object
// per state type without knowing any domain: a domain declares its type beside
// its public header and reaches it with books.state<T>(), which creates it on
// first use. A state that must take part in the base's own work (a write that
// opens, a level that rolls back, an audit row) derives from DomainStateHooks;
// the base calls those hooks on every state that exists.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace tavoro::db {

struct BooksContext;

// Someone a domain has switched in to act beside the session actor (the till's
// cashier), as audit rows name them.
struct AuditCoActor {
  std::string detail_key;  // the block of an object detail: {id, name}
  std::string id;
  std::string name;
  std::string actor_id;  // the actor column when no session actor is signed in
};

// What a domain's state does around the base's writes and audit rows. Every
// hook does nothing unless overridden; hooks run in the order the states were
// created.
class DomainStateHooks {
 public:
  virtual ~DomainStateHooks();

  // An outermost write has opened: its sync stamp is taken, its body not run yet.
  virtual void outermost_write_begun(BooksContext& books);
  // A write level is opening; the mark is handed back if the level rolls back.
  virtual std::size_t write_level_begun() const;
  // The level that was handed the mark rolled back (any level, outermost too).
  virtual void write_level_undone(std::size_t mark);
  // The outermost write has committed or rolled back, its savepoint gone; what
  // must outlive a rollback is written here, outside any write.
  virtual void outermost_write_ended(BooksContext& books, bool rolled_back);
  // Who the domain has switched in, if anyone.
  virtual std::optional<AuditCoActor> audit_co_actor() const;
};

// One object per state type, each kept at a stable address until the holder is
// destroyed (moving the holder moves the objects' ownership, not the objects).
class DomainStates {
 public:
  DomainStates() = default;
  DomainStates(DomainStates&&) noexcept = default;
  DomainStates& operator=(DomainStates&&) noexcept = default;
  DomainStates(const DomainStates&) = delete;
  DomainStates& operator=(const DomainStates&) = delete;
  ~DomainStates() = default;

  // The state of type T, value-initialised on first use.
  template <class T>
  T& get() {
    if (T* found = find<T>()) return *found;
    auto* created = new T();
    DomainStateHooks* hooks = nullptr;
    if constexpr (std::is_base_of_v<DomainStateHooks, T>) hooks = created;
    slots_.push_back(Slot{&key<T>, Owned(created, &destroy<T>), hooks});
    return *created;
  }

  // The state of type T when it exists; null before its first use.
  template <class T>
  T* find() const {
    for (const Slot& slot : slots_) {
      if (slot.key == &key<T>) return static_cast<T*>(slot.object.get());
    }
    return nullptr;
  }

  // The hooks of the existing states, in creation order. A hook may create a
  // state; callers walk by index so the walk survives that.
  std::size_t size() const { return slots_.size(); }
  DomainStateHooks* hooks_at(std::size_t index) const { return slots_[index].hooks; }

 private:
  // The address of key<T> tells the types apart: one object per type, no RTTI.
  template <class T>
  static constexpr char key = 0;

  template <class T>
  static void destroy(void* object) {
    delete static_cast<T*>(object);
  }

  using Owned = std::unique_ptr<void, void (*)(void*)>;
  struct Slot {
    const void* key;
    Owned object;
    DomainStateHooks* hooks;  // the object itself when it has hooks
  };
  std::vector<Slot> slots_;
};

}  // namespace tavoro::db

// What an audited write declares of its event: the action's name and the field
// class of every member of its detail. A write can name an action only through
// its declaration, so an event without classes does not build; the log keeps
// each member's classes beside it and hands a reader only the members whose
// classes the reader's grants read. Every declaration is registered, so a test
// can walk every action the engine writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "db/base/field_class.hpp"

namespace tavoro::db {

// The classes of one member; a reader needs the read grant of each. No class
// at all is what the log's own grant reads (that a write happened, on which
// record of the books, by whom). One more mark stands for the classes of the
// record an event is about, which the write names as it writes (an approval of
// an overtime claim tells of pay, one of a bill of nothing private).
class FieldClasses {
 public:
  constexpr FieldClasses() = default;
  constexpr FieldClasses(FieldClass one)
      : bits_(bit(one)) {}  // NOLINT(google-explicit-constructor)

  static constexpr FieldClasses every() {
    FieldClasses all;
    for (std::size_t i = 0; i < kFieldClassWords.size(); ++i) {
      all = all | static_cast<FieldClass>(i);
    }
    return all;
  }

  static constexpr FieldClasses of_record() {
    FieldClasses marked;
    marked.bits_ = kRecordBit;
    return marked;
  }

  constexpr FieldClasses operator|(FieldClasses other) const {
    FieldClasses joined;
    joined.bits_ = static_cast<std::uint16_t>(bits_ | other.bits_);
    return joined;
  }
  constexpr bool operator==(const FieldClasses&) const = default;

  constexpr bool has(FieldClass one) const { return (bits_ & bit(one)) != 0; }
  constexpr bool names_record() const { return (bits_ & kRecordBit) != 0; }
  constexpr bool open() const { return bits_ == 0; }

  // The record mark replaced by the record's own classes.
  constexpr FieldClasses for_record(FieldClasses record) const {
    if (!names_record()) return *this;
    return without_mark() | record.without_mark();
  }

  // Every class the set holds, in the order of the classes.
  std::vector<FieldClass> classes() const;

 private:
  static constexpr std::uint16_t kRecordBit = 1U << 15U;
  static constexpr std::uint16_t bit(FieldClass one) {
    return static_cast<std::uint16_t>(1U << static_cast<unsigned>(one));
  }
  constexpr FieldClasses without_mark() const {
    FieldClasses plain;
    plain.bits_ = static_cast<std::uint16_t>(bits_ & ~kRecordBit);
    return plain;
  }

  std::uint16_t bits_ = 0;
};

constexpr FieldClasses operator|(FieldClass one, FieldClass other) {
  return FieldClasses(one) | FieldClasses(other);
}

// What the log's own grant reads.
inline constexpr FieldClasses kAuditOpen{};
// The classes of the record the event is about, named by the write.
inline constexpr FieldClasses kOfRecord = FieldClasses::of_record();

struct AuditMember {
  std::string_view key;
  FieldClasses classes;
};

// One audited action. Members it lists take their own classes; every other
// member of its detail (and a detail that is not an object) takes `others`.
// Declared once at namespace scope in the file that writes it, and never
// copied; one made for a while (a test's) leaves the registry as it goes.
class AuditAction {
 public:
  AuditAction(std::string_view name, FieldClasses others,
              std::initializer_list<AuditMember> members = {});
  AuditAction(std::string_view name, FieldClasses others, std::span<const AuditMember> members);
  AuditAction(const AuditAction&) = delete;
  AuditAction& operator=(const AuditAction&) = delete;
  ~AuditAction();

  std::string_view name() const { return name_; }
  FieldClasses others() const { return others_; }
  std::span<const AuditMember> members() const { return members_; }
  FieldClasses classes_of(std::string_view key) const;

 private:
  std::string_view name_;
  FieldClasses others_;
  std::vector<AuditMember> members_;
};

// Every action declared in the program, in the order they were declared.
std::span<const AuditAction* const> declared_audit_actions();

}  // namespace tavoro::db

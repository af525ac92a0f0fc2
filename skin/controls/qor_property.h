// QorProperty: a named value of a control bound to a getter and, when
// writable, a setter of its owner. Reading calls the getter, assigning
// calls the setter; assigning one property from another of the same type
// passes the other's value. Without owner or getter a read gives T's zero
// value; without owner or setter an assignment does nothing. `value` is a
// slot that accessors may keep their data in.
//
// Bound once, when the owner is constructed; never copied.
#pragma once

namespace qor_skin {

template <typename Owner, typename T>
class QorProperty {
 public:
  using Getter = T (Owner::*)();
  using Setter = void (Owner::*)(T);

  QorProperty(Owner* owner, Getter getter, Setter setter = nullptr)
      : owner_(owner), getter_(getter), setter_(setter) {}
  QorProperty(const QorProperty&) = delete;

  T Get() const { return owner_ && getter_ ? (owner_->*getter_)() : T(); }
  operator T() const { return Get(); }  // NOLINT: a property reads as its value

  QorProperty& operator=(const T& v) {
    if (owner_ && setter_) (owner_->*setter_)(v);
    return *this;
  }
  QorProperty& operator=(const QorProperty& other) { return *this = other.Get(); }
  template <typename OtherOwner>
  QorProperty& operator=(const QorProperty<OtherOwner, T>& other) {
    return *this = other.Get();
  }

  T value{};

 private:
  Owner* owner_;
  Getter getter_;
  Setter setter_;
};

}  // namespace qor_skin

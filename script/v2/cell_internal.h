// One place of the runtime's value stack: an int the runtime made itself,
// held as a plain 64-bit int, or any qor_value::Value. Ints from the
// runtime's own steps (literals, integer arithmetic, comparisons) never
// become Values unless something needs one (a built-in, an operator of
// Value's rules, a cell, the object, a result); Values that come in stay
// Values, so their text forms are Value's own.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "core/value/value.h"

namespace qor_script_v2 {

class Cell {
 public:
  Cell() : int_(0), boxed_(false), null_(true) {}
  explicit Cell(int64_t i) : int_(i), boxed_(false), null_(false) {}
  explicit Cell(qor_value::Value v) : boxed_(true), null_(false) {
    new (&storage_) qor_value::Value(std::move(v));
  }
  Cell(const Cell& other) : int_(other.int_), boxed_(other.boxed_), null_(other.null_) {
    if (boxed_) new (&storage_) qor_value::Value(other.value());
  }
  Cell(Cell&& other) noexcept : int_(other.int_), boxed_(other.boxed_), null_(other.null_) {
    if (boxed_) new (&storage_) qor_value::Value(std::move(other.value()));
  }
  Cell& operator=(const Cell& other) {
    if (this != &other) {
      if (other.boxed_) {
        Box() = other.value();
      } else {
        Release();
        int_ = other.int_;
        null_ = other.null_;
      }
    }
    return *this;
  }
  Cell& operator=(Cell&& other) noexcept {
    if (this != &other) {
      if (other.boxed_) {
        if (boxed_) {
          value() = std::move(other.value());
        } else {
          new (&storage_) qor_value::Value(std::move(other.value()));
          boxed_ = true;
          null_ = false;
        }
      } else {
        Release();
        int_ = other.int_;
        null_ = other.null_;
      }
    }
    return *this;
  }
  ~Cell() { Release(); }

  // An int the runtime holds itself.
  bool IsPlainInt() const { return !boxed_ && !null_; }
  int64_t PlainInt() const { return int_; }
  void SetInt(int64_t i) {
    Release();
    int_ = i;
    null_ = false;
  }

  // The cell as an int when it holds one of either kind.
  bool GetInt(int64_t* out) const {
    if (!boxed_) {
      if (null_) return false;
      *out = int_;
      return true;
    }
    if (!value().IsInt()) return false;
    *out = value().Int();
    return true;
  }

  // The Value, made when the cell holds a plain int or null.
  qor_value::Value& Box() {
    if (!boxed_) {
      if (null_) {
        new (&storage_) qor_value::Value();
      } else {
        new (&storage_) qor_value::Value(int_);
      }
      boxed_ = true;
      null_ = false;
    }
    return value();
  }
  // The Value, the cell left null.
  qor_value::Value Take() {
    qor_value::Value v =
        boxed_ ? std::move(value()) : (null_ ? qor_value::Value() : qor_value::Value(int_));
    Release();
    return v;
  }

 private:
  qor_value::Value& value() { return *std::launder(reinterpret_cast<qor_value::Value*>(&storage_)); }
  const qor_value::Value& value() const {
    return *std::launder(reinterpret_cast<const qor_value::Value*>(&storage_));
  }
  void Release() {
    if (boxed_) value().~Value();
    boxed_ = false;
    null_ = true;
    int_ = 0;
  }

  alignas(qor_value::Value) unsigned char storage_[sizeof(qor_value::Value)];
  int64_t int_;
  bool boxed_;
  bool null_;
};

}  // namespace qor_script_v2

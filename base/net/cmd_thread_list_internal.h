// One queue of a thread-mode command executor: commands appended at the
// back, taken from the front, and handed whole from the side that queues to
// the side that runs. Not locked: its owner's lock guards it.
//
// The storage is a vector read from a moving head, so that taking a command
// touches one slot and queueing allocates only while the queue outgrows what
// it held before. A drained queue keeps up to kKeptSlots of storage; more is
// given back, so that a burst does not stay resident.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/net/cmd_base.h"

namespace qor_base {

class CmdList {
 public:
  static constexpr size_t kKeptSlots = 4096;

  bool empty() const { return head_ == items_.size(); }
  size_t size() const { return items_.size() - head_; }

  void PushBack(CmdBase* cmd) {
    // Full, and half of it already taken: the taken slots go first, so
    // that a list that never drains (a worker fed while it runs) does not
    // grow with everything that ever passed through it.
    if (items_.size() == items_.capacity() && head_ >= items_.size() / 2) DropTaken();
    items_.push_back(cmd);
  }

  // The first command, removed; the list must not be empty.
  CmdBase* PopFront() {
    CmdBase* cmd = items_[head_++];
    if (empty()) Clear();
    return cmd;
  }

  // Appends every command of other, in order; other is left empty.
  void TakeAll(CmdList& other) {
    if (other.empty()) return;
    if (empty()) {
      items_.swap(other.items_);
      std::swap(head_, other.head_);
    } else {
      // The slots already taken go first, so that a list that never drains
      // does not grow with everything that ever passed through it.
      if (head_ > items_.size() / 2) DropTaken();
      items_.insert(items_.end(), other.items_.begin() + static_cast<std::ptrdiff_t>(other.head_),
                    other.items_.end());
    }
    other.Clear();
  }

  // Removes the first command of that sequence number; null when none.
  CmdBase* Remove(int32_t seq_no) {
    for (size_t i = head_; i < items_.size(); ++i) {
      CmdBase* cmd = items_[i];
      if (cmd->seq_no != seq_no) continue;
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
      if (empty()) Clear();
      return cmd;
    }
    return nullptr;
  }

  // Appends every command to out, in order, and empties the list.
  void MoveTo(std::vector<CmdBase*>& out) {
    out.insert(out.end(), items_.begin() + static_cast<std::ptrdiff_t>(head_), items_.end());
    Clear();
  }

  // For tests: the slots the storage holds.
  size_t capacity() const { return items_.capacity(); }

 private:
  void DropTaken() {
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  void Clear() {
    head_ = 0;
    if (items_.capacity() > kKeptSlots) {
      std::vector<CmdBase*>().swap(items_);
    } else {
      items_.clear();
    }
  }

  std::vector<CmdBase*> items_;
  size_t head_ = 0;
};

}  // namespace qor_base

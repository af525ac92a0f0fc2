// The intrusive tree node that proxies, cache entries and id items derive
// from. A node is in at most one tree; the links are plain pointers and the
// tree holds no lock: one thread uses a tree.
#pragma once

#include <cstdint>

namespace datamodule_util {

class CDMTree {
 public:
  CDMTree() = default;
  // With owns-children set, deletes the children first (each inherits the
  // flag); without it, the children are let go as roots of their own. Then
  // the node leaves its parent.
  virtual ~CDMTree();
  CDMTree(const CDMTree&) = delete;
  CDMTree& operator=(const CDMTree&) = delete;

  // Links child as parent's last child. Refused (false) for a null node, a
  // child that has a parent or siblings, and a child that is parent itself or
  // one of its ancestors.
  static bool AppendChild(CDMTree* parent, CDMTree* child);
  // Takes the node out of its parent's children; nothing for a root.
  void Unlink();

  CDMTree* parent() const { return parent_; }
  // The children run from first_child() along next_sibling().
  CDMTree* first_child() const { return first_child_; }
  CDMTree* last_child() const { return last_child_; }
  CDMTree* prev_sibling() const { return prev_sibling_; }
  CDMTree* next_sibling() const { return next_sibling_; }
  int32_t child_count() const { return child_count_; }
  bool owns_children() const { return owns_children_; }
  void set_owns_children(bool owns) { owns_children_ = owns; }

 private:
  CDMTree* parent_ = nullptr;
  CDMTree* first_child_ = nullptr;
  CDMTree* last_child_ = nullptr;
  CDMTree* prev_sibling_ = nullptr;
  CDMTree* next_sibling_ = nullptr;
  int32_t child_count_ = 0;
  bool owns_children_ = false;
};

}  // namespace datamodule_util

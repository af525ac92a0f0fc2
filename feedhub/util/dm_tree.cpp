/*
 * Keeps the parent, child and sibling links and the child count in step as nodes join, leave and
 * die. AppendChild ties in a lone root, Unlink closes the gap a node leaves, and the destructor
 * ends with Unlink, which is what moves an owning parent's loop on to its next child.
 */
#include "feedhub/util/dm_tree_internal.h"

namespace datamodule_util {

CDMTree::~CDMTree() {
  if (owns_children_) {
    // Each deletion unlinks the child, which makes the next one first.
    while (CDMTree* child = first_child_) {
      // Set before the delete, because the child's own destructor reads it to decide about the
      // grandchildren.
      child->owns_children_ = owns_children_;
      delete child;
    }
  } else {
    // Children outlive a parent that does not own them: they must not keep
    // pointers to it.
    for (CDMTree* child = first_child_; child;) {
      // Read before the next line clears the link.
      CDMTree* next = child->next_sibling_;
      child->parent_ = child->prev_sibling_ = child->next_sibling_ = nullptr;
      child = next;
    }
    first_child_ = last_child_ = nullptr;
    child_count_ = 0;
  }
  Unlink();
}

bool CDMTree::AppendChild(CDMTree* parent, CDMTree* child) {
  if (!parent || !child) return false;
  if (child->parent_ || child->prev_sibling_ || child->next_sibling_) return false;
  // Starts at parent itself, so a node can't go under itself or its own descendant, which would
  // close a cycle and make this walk endless.
  for (CDMTree* up = parent; up; up = up->parent_)
    if (up == child) return false;
  child->parent_ = parent;
  if (parent->first_child_) {
    parent->last_child_->next_sibling_ = child;
    child->prev_sibling_ = parent->last_child_;
  } else {
    parent->first_child_ = child;
  }
  ++parent->child_count_;
  parent->last_child_ = child;
  return true;
}

void CDMTree::Unlink() {
  if (!parent_) return;
  if (prev_sibling_) {
    prev_sibling_->next_sibling_ = next_sibling_;
  } else {
    // Without a previous sibling the node was the first child; for an only child both ends become
    // null.
    parent_->first_child_ = next_sibling_;
  }
  if (next_sibling_) {
    next_sibling_->prev_sibling_ = prev_sibling_;
  } else {
    parent_->last_child_ = prev_sibling_;
  }
  --parent_->child_count_;
  parent_ = prev_sibling_ = next_sibling_ = nullptr;
}

}  // namespace datamodule_util

#include "feedhub/util/dm_tree_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using datamodule_util::CDMTree;

// A node that writes its name into a shared list when it is destroyed.
class Node : public CDMTree {
 public:
  Node(std::string name, std::vector<std::string>* gone) : name_(std::move(name)), gone_(gone) {}
  ~Node() override {
    if (gone_) gone_->push_back(name_);
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<std::string>* gone_;
};

std::vector<std::string> Children(const CDMTree& parent) {
  std::vector<std::string> names;
  for (CDMTree* c = parent.first_child(); c; c = c->next_sibling())
    names.push_back(static_cast<Node*>(c)->name());
  // The backward links tell the same story.
  std::vector<std::string> back;
  for (CDMTree* c = parent.last_child(); c; c = c->prev_sibling())
    back.insert(back.begin(), static_cast<Node*>(c)->name());
  EXPECT_EQ(names, back);
  EXPECT_EQ(static_cast<int32_t>(names.size()), parent.child_count());
  return names;
}

TEST(DMTree, AppendsInOrderAndUnlinksFromAnyPlace) {
  Node root("root", nullptr), a("a", nullptr), b("b", nullptr), c("c", nullptr), d("d", nullptr);
  for (Node* n : {&a, &b, &c, &d}) ASSERT_TRUE(CDMTree::AppendChild(&root, n));
  EXPECT_EQ(Children(root), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(b.parent(), &root);

  b.Unlink();  // middle
  EXPECT_EQ(Children(root), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(b.parent(), nullptr);
  EXPECT_EQ(b.next_sibling(), nullptr);
  a.Unlink();  // first
  d.Unlink();  // last
  EXPECT_EQ(Children(root), (std::vector<std::string>{"c"}));
  c.Unlink();
  EXPECT_EQ(Children(root), (std::vector<std::string>{}));
  c.Unlink();  // a root: nothing
  EXPECT_EQ(root.child_count(), 0);

  // An unlinked node can be appended again.
  EXPECT_TRUE(CDMTree::AppendChild(&root, &b));
  EXPECT_EQ(Children(root), (std::vector<std::string>{"b"}));
  b.Unlink();
}

TEST(DMTree, RefusesNodesThatAreLinkedOrWouldMakeACycle) {
  Node root("root", nullptr), a("a", nullptr), b("b", nullptr), other("other", nullptr);
  ASSERT_TRUE(CDMTree::AppendChild(&root, &a));
  ASSERT_TRUE(CDMTree::AppendChild(&a, &b));
  EXPECT_FALSE(CDMTree::AppendChild(&other, &a));  // has a parent
  EXPECT_FALSE(CDMTree::AppendChild(&b, &root));   // an ancestor of the parent
  EXPECT_FALSE(CDMTree::AppendChild(&a, &a));      // itself
  EXPECT_FALSE(CDMTree::AppendChild(nullptr, &other));
  EXPECT_FALSE(CDMTree::AppendChild(&other, nullptr));
  EXPECT_EQ(Children(root), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Children(a), (std::vector<std::string>{"b"}));
  b.Unlink();
  a.Unlink();
}

TEST(DMTree, AnOwningNodeDeletesItsSubtreeFirst) {
  std::vector<std::string> gone;
  {
    Node root("root", &gone);
    root.set_owns_children(true);
    auto* a = new Node("a", &gone);
    auto* b = new Node("b", &gone);
    auto* a1 = new Node("a1", &gone);  // owned through the flag a inherits
    CDMTree::AppendChild(&root, a);
    CDMTree::AppendChild(&root, b);
    CDMTree::AppendChild(a, a1);
  }
  // A derived destructor runs before the base one deletes the children.
  EXPECT_EQ(gone, (std::vector<std::string>{"root", "a", "a1", "b"}));
}

TEST(DMTree, ANodeThatDoesNotOwnLetsItsChildrenGo) {
  Node a("a", nullptr), b("b", nullptr);
  {
    Node root("root", nullptr);
    CDMTree::AppendChild(&root, &a);
    CDMTree::AppendChild(&root, &b);
  }
  // The children are roots now, with no link back to the destroyed parent.
  for (Node* n : {&a, &b}) {
    EXPECT_EQ(n->parent(), nullptr);
    EXPECT_EQ(n->prev_sibling(), nullptr);
    EXPECT_EQ(n->next_sibling(), nullptr);
  }
  Node again("again", nullptr);
  EXPECT_TRUE(CDMTree::AppendChild(&again, &a));
  a.Unlink();
}

}  // namespace

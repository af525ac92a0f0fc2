// Run-time classes and dynamic creation; the arrays.
#include <gtest/gtest.h>

#include <memory>

#include "platform/mfc/array.h"
#include "platform/mfc/object.h"
#include "platform/mfc/wnd.h"

namespace mfc {
namespace {

// Has run-time class information but no dynamic creation: it can be recognised and found by name,
// not made.
class Shape : public CObject {
  QOR_DECLARE_DYNAMIC(Shape)
};
class Square : public Shape {
  QOR_DECLARE_DYNCREATE(Square)
 public:
  // A value other than zero shows that dynamic creation ran the constructor.
  int side = 3;
};
QOR_IMPLEMENT_DYNAMIC(Shape, CObject)
QOR_IMPLEMENT_DYNCREATE(Square, Shape)

TEST(RuntimeClassTest, ClassesKnowTheirBasesAndNames) {
  Square square;
  // Seen through the base, so GetRuntimeClass has to reach Square's by virtual call.
  const CObject& object = square;
  EXPECT_EQ(object.GetRuntimeClass(), QOR_RUNTIME_CLASS(Square));
  EXPECT_STREQ(object.GetRuntimeClass()->m_lpszClassName, "Square");
  EXPECT_EQ(object.GetRuntimeClass()->m_nObjectSize, static_cast<int>(sizeof(Square)));
  EXPECT_TRUE(object.IsKindOf(QOR_RUNTIME_CLASS(Shape)));
  EXPECT_TRUE(object.IsKindOf(QOR_RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(object.IsKindOf(QOR_RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(Shape().IsKindOf(QOR_RUNTIME_CLASS(Square)));

  // Made by name; a class without dynamic creation gives nothing.
  std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("Square"));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->IsKindOf(QOR_RUNTIME_CLASS(Square)));
  EXPECT_EQ(static_cast<Square*>(made.get())->side, 3);
  // Shape is registered, as FromName shows below, yet creating it gives null and does not throw.
  EXPECT_EQ(CRuntimeClass::CreateObject("Shape"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("square"), nullptr) << "names compare exactly";
  EXPECT_EQ(CRuntimeClass::FromName("Shape"), QOR_RUNTIME_CLASS(Shape));
  // The framework's own classes are there too.
  std::unique_ptr<CObject> wnd(QOR_RUNTIME_CLASS(CWnd)->CreateObject());
  ASSERT_TRUE(wnd);
  EXPECT_TRUE(wnd->IsKindOf(QOR_RUNTIME_CLASS(CCmdTarget)));
  EXPECT_EQ(CRuntimeClass::FromName("CDC"), QOR_RUNTIME_CLASS(CDC));
}

TEST(ArrayTest, GrowsAndShrinks) {
  CDWordArray d;
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_EQ(d.Add(7), 0);
  EXPECT_EQ(d.Add(9), 1);
  // Two copies of 8 go in before the 9: 7, 8, 8, 9.
  d.InsertAt(1, 8, 2);
  ASSERT_EQ(d.GetSize(), 4);
  EXPECT_EQ(d[0], 7u);
  EXPECT_EQ(d[2], 8u);
  EXPECT_EQ(d.GetUpperBound(), 3);
  // Drops 7 and the first 8, which leaves 8, 9.
  d.RemoveAt(0, 2);
  EXPECT_EQ(d.GetAt(0), 8u);
  // Index 4 is past the end of two elements, so the array grows to five and the gap is filled with
  // zeros: 8, 9, 0, 0, 1.
  d.SetAtGrow(4, 1);
  EXPECT_EQ(d.GetSize(), 5);
  EXPECT_EQ(d[3], 0u);
  CDWordArray copy;
  copy.Copy(d);
  // Append returns the index of the first element it added, which is the old size, 5.
  EXPECT_EQ(copy.Append(d), 5);
  EXPECT_EQ(copy.GetCount(), 10);
  d.RemoveAll();
  EXPECT_EQ(d.GetSize(), 0);

  CStringArray s;
  s.Add("浦发");
  s.Add(CString("银行"));
  s.SetAt(0, "上证");
  EXPECT_EQ(s[0], "上证");
  EXPECT_EQ(s.GetAt(1), "银行");
  CWordArray w;
  // Indices 0 to 2 exist from here on, so w[2] may be written; GetData shows the same storage.
  w.SetSize(3);
  w[2] = 0xFFFF;
  EXPECT_EQ(w.GetData()[2], 0xFFFF);
}

}  // namespace
}  // namespace mfc

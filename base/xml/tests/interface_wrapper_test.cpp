// The calling wrapper, the implementation wrappers and CComException, on a
// counting object of the test's own.
#include <gtest/gtest.h>

#include "base/xml/com_exception.h"
#include "base/xml/interface_calling_wrapper.h"
#include "base/xml/interface_implementation_wrapper.h"
#include "base/xml/msxml_wrappers.h"

namespace {

// An id of the test's own, used to show that QueryInterface does not answer even for the interface
// the object implements.
constexpr com::IID kCountedIid = {0x0A1B2C3D, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

struct ICounted : com::IUnknown {
  static constexpr const com::IID& kIid = kCountedIid;
  virtual int Value() = 0;
};

// Counts its references through the implementation wrapper and says when it goes.
class Counted final : public ICounted, public qor_base::CInterfaceImplementationWrapper {
 public:
  // The flag lives outside the object, so a test can still read it once the object has deleted
  // itself.
  explicit Counted(bool* deleted) : deleted_(deleted) {}
  ~Counted() override { *deleted_ = true; }

  // The cast comes before the conversion to void*, because with two bases the address of the
  // ICounted part need not be that of the whole object.
  void* GetInterfacePointer() override { return static_cast<ICounted*>(this); }
  // ICounted leaves the three IUnknown methods pure, and a sibling base does not implement them
  // for it, so each is forwarded by hand.
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    return CInterfaceImplementationWrapper::QueryInterface(iid, out);
  }
  com::ULONG AddRef() override { return CInterfaceImplementationWrapper::AddRef(); }
  com::ULONG Release() override { return CInterfaceImplementationWrapper::Release(); }
  int Value() override { return 7; }

  // The count, read by taking and giving back a reference.
  com::ULONG Count() {
    AddRef();
    return Release();
  }

 private:
  bool* deleted_;
};

using Wrapper = qor_base::CInterfaceCallingWrapper<ICounted>;

class InterfaceWrapperTest : public ::testing::Test {
 protected:
  // Two objects, each with one reference owned by the test.
  void SetUp() override {
    a_ = new Counted(&a_deleted_);
    b_ = new Counted(&b_deleted_);
    a_->AddRef();
    b_->AddRef();
  }
  // The flags keep this from touching an object that a test has already deleted. A result of 0
  // from Release shows that the test's own reference was the last, so a leaked one fails here.
  void TearDown() override {
    if (!a_deleted_) {
      EXPECT_EQ(a_->Release(), 0u);
    }
    if (!b_deleted_) {
      EXPECT_EQ(b_->Release(), 0u);
    }
  }

  bool a_deleted_ = false, b_deleted_ = false;
  Counted* a_;
  Counted* b_;
};

TEST_F(InterfaceWrapperTest, AttachAndAssignmentOnAFullWrapperKeepTheOldPointer) {
  // The second argument 1 makes the wrapper add a reference, so the count is the test's plus the
  // wrapper's. With 0 it takes over one that the caller owns.
  Wrapper w(a_, 1);
  EXPECT_EQ(a_->Count(), 2u);
  // A full wrapper refuses: it answers 0, keeps a_ and adds no reference to b_, so the caller
  // still owns what it offered.
  EXPECT_EQ(w.Attach(b_, 1), 0);
  EXPECT_EQ(w.GetP(), a_);
  EXPECT_EQ(b_->Count(), 1u);
  // Assigning a raw pointer follows the same rule and returns the pointer held afterwards, which
  // is the old one.
  EXPECT_EQ(w = static_cast<ICounted*>(b_), a_);
  EXPECT_EQ(b_->Count(), 1u);
  EXPECT_EQ(a_->Count(), 2u);

  // An empty wrapper accepts both ways, each adding a reference: b_ goes from 1 to 2 and then to
  // 3.
  Wrapper empty;
  EXPECT_EQ(empty.Attach(b_, 1), 1);
  EXPECT_EQ(b_->Count(), 2u);
  Wrapper other;
  EXPECT_EQ(other = static_cast<ICounted*>(b_), b_);
  EXPECT_EQ(b_->Count(), 3u);
  EXPECT_EQ(w->Value(), 7);
  EXPECT_EQ((*w).Value(), 7);
}

TEST_F(InterfaceWrapperTest, AssignmentToItselfOrTheSamePointerChangesNoCount) {
  Wrapper w(a_, 1);
  Wrapper same(a_, 1);
  EXPECT_EQ(a_->Count(), 3u);
  Wrapper& alias = w;
  // Assigning a wrapper to itself must not release first, or the last reference could vanish
  // before it is taken again.
  w = alias;
  w = same;
  EXPECT_EQ(a_->Count(), 3u);
  Wrapper other(b_, 1);
  // Unlike a raw pointer, a wrapper does replace what is held. b_ then has the test's reference,
  // other's and w's, which makes 3.
  w = other;  // takes b, gives a up
  EXPECT_EQ(a_->Count(), 2u);
  EXPECT_EQ(b_->Count(), 3u);
  Wrapper copy(w);
  EXPECT_EQ(b_->Count(), 4u);
}

TEST_F(InterfaceWrapperTest, DetachHandsTheReferenceOverOrGivesItUp) {
  Wrapper w(a_, 1);
  // With 0 the wrapper empties itself without releasing, so the caller must release the pointer.
  ICounted* kept = w.Detach(0);
  EXPECT_EQ(kept, a_);
  EXPECT_TRUE(!w);
  EXPECT_EQ(a_->Count(), 2u);  // the detached reference is the caller's
  kept->Release();

  Wrapper v(a_, 1);
  // With 1 the reference is released as well. The returned pointer is usable here only because the
  // test still holds its own.
  EXPECT_EQ(v.Detach(1), a_);
  EXPECT_TRUE(!v);
  EXPECT_EQ(a_->Count(), 1u);

  Wrapper c(a_, 1);
  // CopyTo leaves the wrapper full and adds a reference for the caller: the test, c and copy make
  // 3.
  ICounted* copy = c.CopyTo();
  EXPECT_EQ(a_->Count(), 3u);
  copy->Release();
}

TEST_F(InterfaceWrapperTest, QueryInterfaceAnswersOnlyIUnknown) {
  EXPECT_EQ(a_->QueryInterface(com::IID_IUnknown, nullptr), com::E_FAIL);
  // Starting from a non-null value shows that a refused request writes null to the output.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(a_->QueryInterface(kCountedIid, &out), com::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(a_->QueryInterface(com::IID_IDispatch, &out), com::E_NOINTERFACE);
  EXPECT_EQ(a_->QueryInterface(com::IID_IUnknown, &out), com::S_OK);
  EXPECT_EQ(out, static_cast<com::IUnknown*>(a_));
  // A successful query adds a reference, which the caller has to release.
  EXPECT_EQ(a_->Count(), 2u);
  static_cast<com::IUnknown*>(out)->Release();
}

TEST_F(InterfaceWrapperTest, ReleaseAtOneDeletesTheObject) {
  bool deleted = false;
  auto* object = new Counted(&deleted);
  // The first AddRef brings the count to 1, not 2, so an object that nobody references is not
  // freed until it has been taken and given back once.
  EXPECT_EQ(object->AddRef(), 1u);  // born with 0
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(deleted);

  { Wrapper w(b_, 1); }
  EXPECT_EQ(b_->Count(), 1u);
  {
    // The count stays 1, so the end of the block deletes b_, and TearDown then skips it.
    Wrapper w(b_, 0);  // takes over the test's reference
  }
  EXPECT_TRUE(b_deleted_);
}

TEST_F(InterfaceWrapperTest, CreationByProgIdAndFailuresThatLeaveTheWrapperEmpty) {
  qor_base::CInterfaceCallingWrapper<com::IXMLDOMDocument2> doc;
  // An unknown ProgID fails before any creation is tried, with a different code than an
  // unregistered class. The lower-case name below is still found.
  EXPECT_EQ(doc.CoCreateInstance("No.Such.Class", nullptr, com::CLSCTX_ALL), com::CO_E_CLASSSTRING);
  EXPECT_TRUE(!doc);
  EXPECT_EQ(doc.CoCreateInstance("msxml2.domdocument.6.0", nullptr, com::CLSCTX_ALL), com::S_OK);
  EXPECT_FALSE(!doc);
  qor_base::CInterfaceCallingWrapper<com::IXMLDOMDocument2> other;
  // The class is asked for as a local server only, and it is not available in that context.
  EXPECT_EQ(other.CoCreateInstance(com::CLSID_DOMDocument30, nullptr, com::CLSCTX_LOCAL_SERVER),
            com::REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(!other);
  // A class that lacks the interface.
  qor_base::CInterfaceCallingWrapper<com::IXSLTemplate> wrong;
  // The class itself exists, so the failure comes from asking the new object for the interface.
  EXPECT_EQ(wrong.CoCreateInstance(com::CLSID_DOMDocument, nullptr, com::CLSCTX_ALL), com::E_NOINTERFACE);
  EXPECT_TRUE(!wrong);
}

TEST_F(InterfaceWrapperTest, DereferencingAnEmptyWrapperRaisesOleException) {
  Wrapper empty;
  try {
    (*empty).Value();
    FAIL() << "no exception";
  } catch (mfc::COleException* e) {
    // This is an OLE exception with its code in m_sc, not a CComException with m_hr, so a handler
    // for the latter would not catch it.
    EXPECT_EQ(e->m_sc, com::E_FAIL);
    e->Delete();
  }
}

TEST(ComExceptionTest, ThrownOnTheHeapAndFreedByDelete) {
  // Both ways of throwing must give the same heap object, which the catcher owns and frees through
  // Delete.
  for (int way = 0; way < 2; ++way) {
    try {
      if (way == 0)
        qor_base::CComException::Throw(com::E_ACCESSDENIED);
      else
        qor_base::AfxThrowComException(com::E_ACCESSDENIED);
    } catch (qor_base::CComException* e) {
      EXPECT_EQ(e->m_hr, com::E_ACCESSDENIED);
      EXPECT_TRUE(e->m_bAutoDelete);
      mfc::CException* base = e;
      base->Delete();  // the sanitizer build sees a leak or a double free
    }
  }
  qor_base::CComException on_stack(com::E_FAIL);
  // Cleared before Delete, which would otherwise try to free an object on the stack.
  on_stack.m_bAutoDelete = win::FALSE;
  on_stack.Delete();  // left to its owner
}

TEST(DispatchWrapperTest, WithoutARegisteredTypeLibraryTheConstructorRaises) {
  struct Dispatching : qor_base::CDispatchInterfaceImplementationWrapper {
    Dispatching() : CDispatchInterfaceImplementationWrapper(kCountedIid, 1, 0, kCountedIid) {}
    void* GetInterfacePointer() override { return this; }
  };
  try {
    // The base constructor raises, so d never comes to exist and its destructor does not run. FAIL
    // is reached only if construction succeeds.
    Dispatching d;
    FAIL() << "constructed";
  } catch (qor_base::CComException* e) {
    EXPECT_EQ(e->m_hr, com::TYPE_E_LIBNOTREGISTERED);
    e->Delete();
  }
}

}  // namespace

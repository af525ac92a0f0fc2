// Creation by class id and ProgID through the class registry.
#include <gtest/gtest.h>

#include "platform/com/class_registry.h"
#include "platform/com/msxml.h"

namespace {

using namespace com;  // NOLINT: the names under test

// The class table lives outside the fixture, so TearDown restores it after each test, even one
// that a failed ASSERT ended early. Without this a removed class or an added one would carry over
// into the next test.
class ClassRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override { qor_platform::ResetComClasses(); }
};

// Each published class id gives its interface, and each version's ProgID names it.
TEST_F(ClassRegistryTest, EveryClassCreatesItsInterface) {
  // The interface asked for differs from row to row. FreeThreadedDOMDocument26 is asked for the
  // base IXMLDOMNode and ServerXMLHTTP30 for the older server interface, so the table also checks
  // that base interfaces are answered.
  struct Case {
    const CLSID& clsid;
    const IID& iid;
    const char16_t* progid;
  };
  // clang-format off
  const Case cases[] = {
      {CLSID_DOMDocument, IID_IXMLDOMDocument2, u"Msxml2.DOMDocument"},
      {CLSID_DOMDocument26, IID_IXMLDOMDocument2, u"Msxml2.DOMDocument.2.6"},
      {CLSID_DOMDocument30, IID_IXMLDOMDocument2, u"Msxml2.DOMDocument.3.0"},
      {CLSID_DOMDocument40, IID_IXMLDOMDocument2, u"Msxml2.DOMDocument.4.0"},
      {CLSID_DOMDocument60, IID_IXMLDOMDocument2, u"Msxml2.DOMDocument.6.0"},
      {CLSID_FreeThreadedDOMDocument, IID_IXMLDOMDocument, u"Msxml2.FreeThreadedDOMDocument"},
      {CLSID_FreeThreadedDOMDocument26, IID_IXMLDOMNode, u"Msxml2.FreeThreadedDOMDocument.2.6"},
      {CLSID_FreeThreadedDOMDocument30, IID_IXMLDOMDocument2, u"Msxml2.FreeThreadedDOMDocument.3.0"},
      {CLSID_FreeThreadedDOMDocument40, IID_IXMLDOMDocument2, u"Msxml2.FreeThreadedDOMDocument.4.0"},
      {CLSID_XMLSchemaCache, IID_IXMLDOMSchemaCollection, u"Msxml2.XMLSchemaCache"},
      {CLSID_XMLSchemaCache26, IID_IXMLDOMSchemaCollection, u"Msxml2.XMLSchemaCache.2.6"},
      {CLSID_XMLSchemaCache30, IID_IXMLDOMSchemaCollection, u"Msxml2.XMLSchemaCache.3.0"},
      {CLSID_XMLSchemaCache40, IID_IXMLDOMSchemaCollection2, u"Msxml2.XMLSchemaCache.4.0"},
      {CLSID_XSLTemplate, IID_IXSLTemplate, u"Msxml2.XSLTemplate"},
      {CLSID_XSLTemplate26, IID_IXSLTemplate, u"Msxml2.XSLTemplate.2.6"},
      {CLSID_XSLTemplate30, IID_IXSLTemplate, u"Msxml2.XSLTemplate.3.0"},
      {CLSID_XSLTemplate40, IID_IXSLTemplate, u"Msxml2.XSLTemplate.4.0"},
      {CLSID_XMLHTTP, IID_IXMLHTTPRequest, u"Msxml2.XMLHTTP"},
      {CLSID_XMLHTTP26, IID_IXMLHTTPRequest, u"Msxml2.XMLHTTP.2.6"},
      {CLSID_XMLHTTP30, IID_IXMLHTTPRequest, u"Msxml2.XMLHTTP.3.0"},
      {CLSID_XMLHTTP40, IID_IXMLHTTPRequest, u"Msxml2.XMLHTTP.4.0"},
      {CLSID_ServerXMLHTTP, IID_IServerXMLHTTPRequest2, u"Msxml2.ServerXMLHTTP"},
      {CLSID_ServerXMLHTTP30, IID_IServerXMLHTTPRequest, u"Msxml2.ServerXMLHTTP.3.0"},
      {CLSID_ServerXMLHTTP40, IID_IServerXMLHTTPRequest2, u"Msxml2.ServerXMLHTTP.4.0"},
  };
  // clang-format on
  for (const Case& c : cases) {
    void* p = nullptr;
    // ASSERT, because p is used right after. Data1 in hex tells which row failed, since the loop
    // itself leaves no trace of it.
    ASSERT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_ALL, c.iid, &p), S_OK)
        << std::hex << c.clsid.Data1;
    ASSERT_NE(p, nullptr);
    // The cast from void* holds because a COM interface starts with IUnknown's methods. This one
    // Release gives back the reference that creation handed out.
    static_cast<IUnknown*>(p)->Release();
    CLSID found;
    ASSERT_EQ(CLSIDFromProgID(c.progid, &found), S_OK);
    EXPECT_TRUE(IsEqualCLSID(found, c.clsid));
  }
  // The plain XMLHTTP is not a server request.
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_XMLHTTP, nullptr, CLSCTX_ALL, IID_IServerXMLHTTPRequest, &p),
            E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(ClassRegistryTest, FailuresOfCreationAndLookup) {
  // Starts non-null, so the check below shows that a failed creation writes null over it. A caller
  // that tests the pointer alone would otherwise use the stale value.
  void* p = reinterpret_cast<void*>(1);
  const CLSID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
  // The class is registered, yet asking for a local server alone gives the same answer as an
  // unknown class.
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  // A live object serves as the outer one, requested with IID_IUnknown, the interface COM allows
  // for aggregation. The refusal can then come from neither a bad pointer nor the interface id.
  IUnknown* outer = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&outer)),
            S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, outer, CLSCTX_ALL, IID_IUnknown, &p),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, DIID_XMLDOMDocumentEvents, &p),
            E_NOINTERFACE);
  outer->Release();

  // Starts as a real id, so the GUID_NULL check proves that a failed lookup clears the result.
  CLSID found = CLSID_DOMDocument;
  EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", &found), CO_E_CLASSSTRING);
  EXPECT_TRUE(IsEqualCLSID(found, GUID_NULL));
  // Lookup ignores letter case: the table above spells this name Msxml2.DOMDocument.6.0.
  EXPECT_EQ(CLSIDFromProgID(u"MSXML2.domdocument.6.0", &found), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // On Windows a second call with another threading model on the same thread gives
  // RPC_E_CHANGED_MODE. Here both models are accepted.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
}

TEST_F(ClassRegistryTest, RemovingAClassAndPuttingTheOwnClassesBack) {
  EXPECT_TRUE(qor_platform::UnregisterComClass(CLSID_DOMDocument40));
  // The second removal finds nothing left and says so by returning false.
  EXPECT_FALSE(qor_platform::UnregisterComClass(CLSID_DOMDocument40));
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument40, nullptr, CLSCTX_ALL, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  CLSID found;
  // The ProgID goes away together with its class.
  EXPECT_EQ(CLSIDFromProgID(u"Msxml2.DOMDocument.4.0", &found), CO_E_CLASSSTRING);

  // A class of the test's own, under a new ProgID, replacing nothing.
  const CLSID mine = {0xABCDEF01, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  int made = 0;
  // The factory holds a reference to the local made, so the registration must be gone before this
  // function returns; ResetComClasses below drops it. It also calls CoCreateInstance from inside a
  // CoCreateInstance, so the registry has to stand being entered again while a factory runs.
  qor_platform::RegisterComClass(mine, {u"Test.Mine"}, [&made](REFIID iid, void** out) {
    ++made;
    return CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, iid, out);
  });
  ASSERT_EQ(CLSIDFromProgID(u"test.mine", &found), S_OK);
  // The id comes from the lookup of the lower-case name, so this covers the whole path from ProgID
  // to id to factory. The factory passes the interface id on, and made counts one run.
  ASSERT_EQ(CoCreateInstance(found, nullptr, CLSCTX_ALL, IID_IXMLDOMNode, &p), S_OK);
  static_cast<IUnknown*>(p)->Release();
  EXPECT_EQ(made, 1);

  // The reset works in both directions: the added class disappears and the removed DOMDocument40
  // can be created again.
  qor_platform::ResetComClasses();
  EXPECT_EQ(CLSIDFromProgID(u"Test.Mine", &found), CO_E_CLASSSTRING);
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument40, nullptr, CLSCTX_ALL, IID_IUnknown, &p), S_OK);
  static_cast<IUnknown*>(p)->Release();
}

}  // namespace

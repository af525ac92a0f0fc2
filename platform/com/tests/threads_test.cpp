// Documents used on several threads at once, each thread with its own, while
// another thread changes the class registry.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dom_test_util.h"

using namespace dom_test;  // NOLINT

namespace {

// Four workers each run 50 rounds of loading, querying and transforming while one thread keeps
// adding and removing a class. Workers only count failures in an atomic, and the main thread
// checks the total after every join.
TEST(ComThreadsTest, EachThreadWithItsOwnDocumentsWhileTheRegistryChanges) {
  const com::CLSID mine = {0x7E57C1A5, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  std::atomic<bool> done{false};
  std::thread registrar([&] {
    while (!done) {
      // The factory forwards to the DOM document class, so creating the class while it is
      // registered calls back into CoCreateInstance.
      qor_platform::RegisterComClass(mine, {u"Test.Threads"}, [](com::REFIID iid, void** out) {
        return com::CoCreateInstance(com::CLSID_DOMDocument, nullptr, com::CLSCTX_ALL, iid, out);
      });
      qor_platform::UnregisterComClass(mine);
    }
  });
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop variable changes while the worker runs.
    workers.emplace_back([t, &failures] {
      for (int i = 0; i < 50; ++i) {
        Ptr<com::IXMLDOMDocument2> doc = NewDocument();
        std::string text = "<r t='" + std::to_string(t) + "'><i>" + std::to_string(i) + "</i><bad&</r>";
        if (LoadXml(doc.get(), text)) ++failures;  // not well formed: the parse error is this thread's
        if (Reason(doc.get()).empty()) ++failures;
        // Reloads the document that just failed to parse. In round 7 the query below must find
        // "7".
        if (!LoadXml(doc.get(), "<r><i>" + std::to_string(i) + "</i></r>")) ++failures;
        Ptr<com::IXMLDOMNode> node;
        doc->selectSingleNode(Bstr("/r/i"), node.out());
        if (!node || Text(node.get()) != std::to_string(i)) ++failures;
        Ptr<com::IXMLDOMDocument2> sheet = NewDocument();
        // The sheet puts the document's text in brackets, so round 7 must give "[7]".
        LoadXml(sheet.get(),
                "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                "<xsl:output method='text'/><xsl:template match='/'>[<xsl:value-of select='.'/>]"
                "</xsl:template></xsl:stylesheet>");
        com::BSTR out = nullptr;
        if (doc->transformNode(sheet.get(), &out) != com::S_OK ||
            Take(out) != "[" + std::to_string(i) + "]")
          ++failures;
        com::CLSID clsid;
        com::CLSIDFromProgID(u"Test.Threads", &clsid);  // there or not: either answer is fine
      }
    });
  }
  // Workers are joined before done is set, so the registry keeps changing until the last of them
  // ends.
  for (std::thread& w : workers) w.join();
  done = true;
  registrar.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace

// Documents that try to reach outside or to blow up: external entities, DTD
// references, parameter entities, nested expansion. They load (or fail
// cleanly) without reading any file or address they name.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "dom_test_util.h"
#include "platform/testing/loopback_socket.h"
#include "platform/testing/scratch_test.h"

using namespace dom_test;  // NOLINT

namespace {

// A loopback port that listens and counts who came.
class Listener {
 public:
  Listener() {
    fd_ = qor_test::ListenOnLoopback(16, &port_);
    // Without this, accept would block once no connection is waiting, and the expected case of no
    // visitors would hang the test.
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }
  // The kernel completes connections into the backlog before accept is called, so visits made
  // during earlier loads are still found here. With two waiting, accept gives two descriptors and
  // then -1, and n is 2. Counted visitors are closed, so another call starts again from zero.
  int Visitors() {
    int n = 0;
    for (int c; (c = accept(fd_, nullptr, nullptr)) >= 0; ++n) close(c);
    return n;
  }

 private:
  int fd_;
  int port_;
};

class HostileDocumentTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test reads it.
    std::ofstream(dir_ + "/secret.txt") << "TOPSECRET";
    // If this DTD were read, it would define the entity leak and also give r a default attribute
    // a. That is why the XPath check below looks at @a as well as at the content.
    std::ofstream(dir_ + "/secret.dtd")
        << "<!ENTITY leak \"TOPSECRET\"><!ATTLIST r a CDATA \"TOPSECRET\">";
    http_ = "http://127.0.0.1:" + std::to_string(listener_.port());
  }

  // Built with the fixture, before SetUp runs, so the port is known when http_ is put together.
  Listener listener_;
  std::string http_;
};

TEST_F(HostileDocumentTest, NothingOutsideIsReadWhateverResolveExternalsSays) {
  const std::string file = "file://" + dir_;
  // A document that names a file gives itself away by TOPSECRET in the result, one that names the
  // listener by a visitor. A new case needs one of these two traces to be caught.
  const std::string documents[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + file + "/secret.txt\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + dir_ + "/secret.txt\">]><r a='&x;'>&x;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + http_ + "/x\">]><r>&x;</r>",
      "<!DOCTYPE r SYSTEM \"" + file + "/secret.dtd\"><r>&leak;</r>",
      "<!DOCTYPE r SYSTEM \"" + http_ + "/r.dtd\"><r/>",
      "<!DOCTYPE r PUBLIC \"-//X//DTD X//EN\" \"" + http_ + "/p.dtd\"><r/>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + http_ + "/p.ent\"> %p;]><r/>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + file + "/secret.dtd\"> %p;]><r>&leak;</r>",
      "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + file +
          "/secret.txt\" "
          "parse=\"text\"/></r>",
  };
  for (bool resolve : {false, true}) {
    for (const std::string& text : documents) {
      SCOPED_TRACE(text);
      Ptr<com::IXMLDOMDocument2> doc = NewDocument();
      doc->put_resolveExternals(resolve ? com::VARIANT_TRUE : com::VARIANT_FALSE);
      doc->put_validateOnParse(com::VARIANT_TRUE);
      // The result is not checked, because such a document may load or be refused. What counts is
      // that nothing from outside shows up.
      LoadXml(doc.get(), text);
      EXPECT_EQ(Text(doc.get()).find("TOPSECRET"), std::string::npos);
      EXPECT_EQ(Xml(doc.get()).find("TOPSECRET"), std::string::npos);
      Ptr<com::IXMLDOMNodeList> nodes;
      // The text of a node leaves out its attributes, so a leak through a defaulted attribute
      // needs this query.
      ASSERT_EQ(doc->selectNodes(Bstr("//*[contains(., 'TOPSECRET') or contains(@a, 'TOPSECRET')]"),
                                 nodes.out()),
                com::S_OK);
      // Starts at -1, so a length that was never written cannot pass for zero.
      com::LONG found = -1;
      nodes->get_length(&found);
      EXPECT_EQ(found, 0);
      // The same through a file of our own.
      std::ofstream(dir_ + "/hostile.xml") << text;
      // The stream above has already closed, so the whole text is on disk. Each round truncates
      // the file and writes it anew.
      LoadFile(doc.get(), dir_ + "/hostile.xml");
      EXPECT_EQ(Text(doc.get()).find("TOPSECRET"), std::string::npos);
    }
  }
  // Covers the whole run: nine documents, each loaded from memory and from a file, under both
  // settings, make 36 loads.
  EXPECT_EQ(listener_.Visitors(), 0);
}

TEST_F(HostileDocumentTest, ExternalReferencesStayAsTheyWereWritten) {
  Ptr<com::IXMLDOMDocument2> doc = NewDocument();
  ASSERT_TRUE(LoadXml(doc.get(), "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + http_ + "/x\">]><r>a&x;b</r>"))
      << Reason(doc.get());
  Ptr<com::IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.out()), com::S_OK);
  // The reference is written back as it stood, neither expanded nor dropped.
  EXPECT_EQ(Xml(root.get()), "<r>a&x;b</r>");
  // An unresolved reference adds nothing to the text, so a&x;b reads as ab.
  EXPECT_EQ(Text(root.get()), "ab");
  EXPECT_EQ(listener_.Visitors(), 0);
}

TEST_F(HostileDocumentTest, NestedExpansionNeitherHangsNorGrows) {
  // Ten levels of ten references each: a billion copies if expanded.
  std::string laughs = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
  // Each pass defines one entity as ten references to the one before it: l1 is ten times l0, l2
  // ten times l1, and so on up to l9.
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  // Used in an attribute and in the content, since the two are expanded separately. Each use would
  // give 10^9 copies of three letters, about 3 GB.
  laughs += "]><r a=\"&l9;\">&l9;</r>";
  // One big entity referenced many times: quadratic if expanded.
  std::string quadratic = "<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><r>";
  // 20,000 references to 100,000 characters would make 2,000,000,000 characters, from a document
  // of only about 200 KB.
  for (int i = 0; i < 20000; ++i) quadratic += "&big;";
  quadratic += "</r>";
  for (const std::string& text : {laughs, quadratic}) {
    auto start = std::chrono::steady_clock::now();
    Ptr<com::IXMLDOMDocument2> doc = NewDocument();
    LoadXml(doc.get(), text);
    // Whether the document loaded is left open; either way its text has to stay short.
    EXPECT_LT(Text(doc.get()).size(), 1000u);
    Ptr<com::IXMLDOMNodeList> nodes;
    // XPath's string value of the references stays small too.
    ASSERT_EQ(
        doc->selectNodes(Bstr("/r[string-length(.) > 1000 or string-length(@a) > 1000]"), nodes.out()),
        com::S_OK);
    com::LONG found = -1;
    nodes->get_length(&found);
    EXPECT_EQ(found, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(60));  // a hang guard, not a timing
  }
}

TEST_F(HostileDocumentTest, ProhibitDtdAndTheSizeAndDepthLimits) {
  Ptr<com::IXMLDOMDocument2> doc = NewDocument();
  doc->setProperty(Bstr("ProhibitDTD"), com::_variant_t(true));
  EXPECT_FALSE(LoadXml(doc.get(), "<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>"));
  // The property stays set after the failed load and the document can be used again. It refuses a
  // DOCTYPE, not XML as such.
  EXPECT_TRUE(LoadXml(doc.get(), "<r/>"));

  doc->setProperty(Bstr("MaxElementDepth"), com::_variant_t(int32_t{3}));
  // The limit is inclusive: a, b and c make three levels and load, while d below would be the
  // fourth and fails.
  EXPECT_TRUE(LoadXml(doc.get(), "<a><b><c/></b></a>"));
  EXPECT_FALSE(LoadXml(doc.get(), "<a><b><c><d/></c></b></a>"));

  doc->setProperty(Bstr("MaxXMLSize"), com::_variant_t(int32_t{1}));  // KiB
  // The text is 2,007 characters against a limit of 1,024. The depth limit of 3 is still set, but
  // r is only one level deep, so the size is what fails.
  EXPECT_FALSE(LoadXml(doc.get(), "<r>" + std::string(2000, 'x') + "</r>"));
  // The limit has to hold for a file as well as for a string.
  std::ofstream(dir_ + "/big.xml") << "<r>" << std::string(2000, 'x') << "</r>";
  EXPECT_FALSE(LoadFile(doc.get(), dir_ + "/big.xml"));

  // Deeper than the parser's own limit fails cleanly.
  Ptr<com::IXMLDOMDocument2> deep = NewDocument();
  // Goes into a fresh document, without the limits set above. A walk that recursed 100,000 levels
  // could run out of stack; the load has to return false and let the test go on.
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "<a>";
  EXPECT_FALSE(LoadXml(deep.get(), nested));
}

}  // namespace

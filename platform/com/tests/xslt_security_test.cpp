// Style sheets run under libxslt's security preferences: no file written, no
// folder made, nothing fetched over the network; local files read only while
// the style sheet's document allows the document function.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "dom_test_util.h"
#include "platform/testing/loopback_socket.h"
#include "platform/testing/scratch_test.h"

using namespace dom_test;  // NOLINT

namespace {

int ListeningPort(int* fd) {
  int port = 0;
  *fd = qor_test::ListenOnLoopback(16, &port);
  // Without O_NONBLOCK, the accept loop in Visitors would wait forever once no connection is
  // pending.
  fcntl(*fd, F_SETFL, O_NONBLOCK);
  return port;
}

// Gives each test a listening loopback socket to catch network access, a local file holding
// "LOCAL" and a small source document to transform.
class XsltSecurityTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    port_ = ListeningPort(&listener_);
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before a test reads it.
    std::ofstream(dir_ + "/other.xml") << "<other>LOCAL</other>";
    source_ = NewDocument();
    ASSERT_TRUE(LoadXml(source_.get(), "<r/>"));
  }
  void TearDown() override { close(listener_); }

  // Counts the pending connections by accepting and closing them, so a second call counts only
  // later arrivals.
  int Visitors() {
    int n = 0;
    for (int c; (c = accept(listener_, nullptr, nullptr)) >= 0; ++n) close(c);
    return n;
  }

  // The transform's text, or the HRESULT it failed with.
  com::HRESULT Transform(const std::string& body, std::string* out, bool allow_document = true,
                         const char* version = "1.0") {
    Ptr<com::IXMLDOMDocument2> sheet = NewDocument();
    // The setting is made on the style sheet's document, not on the source, because it governs
    // what that sheet may open.
    sheet->setProperty(Bstr("AllowDocumentFunction"), com::_variant_t(allow_document));
    std::string text = std::string("<xsl:stylesheet version='") + version +
                       "' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:output method='text'/>" +
                       body + "</xsl:stylesheet>";
    EXPECT_TRUE(LoadXml(sheet.get(), text)) << Reason(sheet.get());
    com::BSTR result = nullptr;
    com::HRESULT hr = source_->transformNode(sheet.get(), &result);
    *out = Take(result);
    return hr;
  }

  int listener_ = -1;
  int port_ = 0;
  Ptr<com::IXMLDOMDocument2> source_;
};

TEST_F(XsltSecurityTest, NoFileIsWrittenAndNoFolderMade) {
  std::string out;
  const std::string target = dir_ + "/made/out.txt";
  // The sheet declares version 1.1 because xsl:document, which writes an extra output file, is not
  // an XSLT 1.0 instruction.
  EXPECT_EQ(Transform("<xsl:template match='/'><xsl:document href='" + target +
                          "' method='text'>written</xsl:document>done</xsl:template>",
                      &out, true, "1.1"),
            com::E_FAIL);
  struct stat st;
  // The target lies in a folder that does not exist, so this also checks that none was created on
  // the way to the file.
  EXPECT_NE(stat((dir_ + "/made").c_str(), &st), 0);
  EXPECT_NE(stat(target.c_str(), &st), 0);
  // This target lies directly in the existing scratch folder, so a missing parent cannot be the
  // reason for the failure.
  EXPECT_EQ(Transform("<xsl:template match='/'><xsl:document href='" + dir_ +
                          "/flat.txt' method='text'>written</xsl:document></xsl:template>",
                      &out, true, "1.1"),
            com::E_FAIL);
  EXPECT_NE(stat((dir_ + "/flat.txt").c_str(), &st), 0);
}

TEST_F(XsltSecurityTest, NothingIsFetchedOverTheNetwork) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/x.xml";
  std::string out;
  Transform("<xsl:template match='/'>[<xsl:value-of select=\"document('" + url + "')\"/>]</xsl:template>",
            &out);
  EXPECT_EQ(out.find("LOCAL"), std::string::npos);
  Ptr<com::IXMLDOMDocument2> sheet = NewDocument();
  // Loading succeeds because it only parses the XML. The include is resolved when the sheet is
  // compiled for the transform, which is where the failure is expected.
  EXPECT_TRUE(LoadXml(sheet.get(),
                      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                      "<xsl:include href='" +
                          url + "'/></xsl:stylesheet>"));
  com::BSTR result = nullptr;
  EXPECT_EQ(source_->transformNode(sheet.get(), &result), com::E_FAIL);
  EXPECT_EQ(result, nullptr);
  // The kernel queues connections on a listening socket even before accept is called, so a fetch
  // attempted earlier would still be counted here.
  EXPECT_EQ(Visitors(), 0);
}

TEST_F(XsltSecurityTest, LocalFilesAreReadOnlyWhenTheDocumentFunctionIsAllowed) {
  const std::string select = "<xsl:template match='/'><xsl:value-of select=\"document('" + dir_ +
                             "/other.xml')\"/></xsl:template>";
  std::string out;
  // The same sheet runs twice with only the setting changed. This first run proves that the file
  // is readable and that its text would show up.
  EXPECT_EQ(Transform(select, &out, true), com::S_OK);
  EXPECT_EQ(out, "LOCAL");
  out.clear();
  Transform(select, &out, false);
  EXPECT_EQ(out.find("LOCAL"), std::string::npos);
}

}  // namespace

// CException's deletion rules and the OLE exception's message.
#include "platform/mfc/exception.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/message_box.h"

namespace {

struct Counted : mfc::CException {
  explicit Counted(bool* gone, win::BOOL auto_delete = win::TRUE)
      : CException(auto_delete), gone_(gone) {}
  // Writes through the pointer so that a test can see the deletion; the flag must outlive the
  // object.
  ~Counted() override { *gone_ = true; }
  bool* gone_;
};

TEST(CExceptionTest, DeleteFreesOnlyWhatAutoDeleteLets) {
  bool gone = false;
  try {
    throw new Counted(&gone);
  } catch (mfc::CException* e) {
    e->Delete();
  }
  EXPECT_TRUE(gone);
  gone = false;
  // This one lives on the stack, so Delete must not free it. The FALSE is what tells it so.
  Counted kept(&gone, win::FALSE);
  kept.Delete();
  EXPECT_FALSE(gone);
  // Both outputs start with other values, so the checks show that a call without a message still
  // clears them.
  char text[16] = "x";
  win::UINT help = 9;
  EXPECT_FALSE(kept.GetErrorMessage(text, sizeof text, &help));
  EXPECT_STREQ(text, "");
  EXPECT_EQ(help, 0u);
}

TEST(CExceptionTest, OleExceptionsCarryTheirCode) {
  try {
    mfc::AfxThrowOleException(com::E_FAIL);
  } catch (mfc::COleException* e) {
    EXPECT_EQ(e->m_sc, com::E_FAIL);
    char text[64];
    EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
    EXPECT_NE(std::string(text).find("0x80004005"), std::string::npos);
    // Five bytes leave room for four characters and the zero, and cutting the message still counts
    // as success.
    char small[5];
    EXPECT_TRUE(e->GetErrorMessage(small, sizeof small));
    EXPECT_EQ(std::string(small).size(), 4u);  // cut to fit, zero included
    std::string shown;
    qor_platform::SetMessageBoxHook([&shown](const qor_platform::MessageBoxCall& call) {
      shown = call.text;
      return win::IDOK;
    });
    EXPECT_EQ(e->ReportError(), win::IDOK);
    // The hook refers to the local `shown`, so it is removed before that goes out of scope.
    qor_platform::SetMessageBoxHook({});
    EXPECT_EQ(shown, std::string(text));
    e->Delete();
  }
  mfc::COleException other(static_cast<com::SCODE>(0x80001234));
  char text[64];
  other.GetErrorMessage(text, sizeof text);
  EXPECT_STREQ(text, "OLE 错误 0x80001234");
}

}  // namespace

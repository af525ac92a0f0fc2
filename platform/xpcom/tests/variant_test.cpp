// The runtime's variant, made by its contract id: UTF-8 text kept byte for
// byte, an empty variant that gives no text, and its interfaces.
#include <gtest/gtest.h>

#include <string>

#include "platform/xpcom/contract_ids.h"
#include "platform/xpcom/main_thread.h"
#include "platform/xpcom/registry.h"
#include "platform/xpcom/runnable.h"
#include "platform/xpcom/variant.h"

namespace {

using namespace xpcom;

class Variant : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qor_platform::StartComponentRuntime());
    ASSERT_EQ(qor_platform::CreateComponentInstance(kVariantContractId, &variant_), NS_OK);
  }
  void TearDown() override {
    // Still null when SetUp failed before the variant was made. The release comes before the stop,
    // so no variant outlives the runtime.
    if (variant_) variant_->Release();
    qor_platform::StopComponentRuntime();
  }
  nsIWritableVariant* variant_ = nullptr;
};

TEST_F(Variant, KeepsUtf8TextByteForByte) {
  // The text with a null byte gives its length, 4 + 1 + 6 = 11, because a plain literal would end
  // at the null. The empty text comes last, after longer ones.
  const std::string texts[] = {
      u8"沪深300指数，上涨1.5%",
      u8"{\"名称\":\"平安银行\",\"代码\":\"SZ000001\"}\n",
      u8"𠮷野家 🀄 and U+10FFFF: \U0010FFFF",  // four-byte sequences
      std::string("zero\0inside", 11),
      "",
  };
  // One variant takes all the texts in turn, so each value must fully replace the one before.
  for (const std::string& text : texts) {
    ASSERT_EQ(variant_->SetAsAUTF8String(nsACString(text)), NS_OK);
    nsIVariant* reader = nullptr;
    ASSERT_EQ(variant_->QueryInterface(nsIVariant::kIid, reinterpret_cast<void**>(&reader)), NS_OK);
    uint16_t type = 0;
    EXPECT_EQ(reader->GetDataType(&type), NS_OK);
    // Holds for the empty text too: a string of no bytes is still a string and not an empty
    // variant.
    EXPECT_EQ(type, VTYPE_UTF8STRING);
    // Filled beforehand, so a getter that appended, or left the result alone for the empty text,
    // would be caught.
    nsACString back("left over");
    EXPECT_EQ(reader->GetAsAUTF8String(back), NS_OK);
    EXPECT_EQ(std::string(back.View()), text);
    // Gives back the reference that QueryInterface added in this round.
    reader->Release();
  }
}

TEST_F(Variant, AnEmptyVariantGivesNoText) {
  nsACString back("left over");
  // A value that is neither type, so the check below proves that the call wrote one.
  uint16_t type = 99;
  EXPECT_EQ(variant_->GetDataType(&type), NS_OK);
  EXPECT_EQ(type, VTYPE_EMPTY) << "a new variant";
  EXPECT_EQ(variant_->GetAsAUTF8String(back), NS_ERROR_CANNOT_CONVERT_DATA);
  EXPECT_TRUE(back.IsEmpty());
  // Sets a text first, so that SetAsEmpty has something to take away.
  variant_->SetAsAUTF8String(nsACString("x"));
  variant_->SetAsEmpty();
  EXPECT_EQ(variant_->GetAsAUTF8String(back), NS_ERROR_CANNOT_CONVERT_DATA);
}

TEST_F(Variant, AnswersItsInterfacesAndRefusesAggregation) {
  // clang-format off
  struct { nsIID iid; nsresult rv; } cases[] = {
      {nsISupports::kIid,        NS_OK},
      {nsIVariant::kIid,         NS_OK},
      {nsIWritableVariant::kIid, NS_OK},
      {nsIRunnable::kIid,        NS_NOINTERFACE},
  };
  // clang-format on
  for (const auto& c : cases) {
    void* result = nullptr;
    EXPECT_EQ(variant_->QueryInterface(c.iid, &result), c.rv);
    EXPECT_EQ(result != nullptr, c.rv == NS_OK);
    // Each successful query added a reference; the fixture's own keeps the variant alive.
    if (result) static_cast<nsISupports*>(result)->Release();
  }
  void* result = nullptr;
  // The variant itself serves as the outer object; that there is one is enough for a refusal,
  // whatever it is.
  EXPECT_EQ(
      qor_platform::CreateComponentInstance(kVariantContractId, variant_, nsIVariant::kIid, &result),
      NS_ERROR_NO_AGGREGATION);
  EXPECT_EQ(result, nullptr);
}

}  // namespace

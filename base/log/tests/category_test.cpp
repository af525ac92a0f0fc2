// Categories: names without regard to case, parameters, filters and order.
#include <string>
#include <vector>

#include "base/log/tests/log_fixture.h"

using qor_base::Appender;
using qor_base::Category;
using qor_base::LogFormat;
using qor_base::QorLog;

namespace {


// Checks categories through whole loggers: recording appenders are attached, lines are sent and
// the recorded lists compared. Probe writes into vectors and a flag that belong to the test, so
// these are declared before the logger and outlive it. Tagged reports through g_order instead,
// which a test points at its own list while it runs; with null the callback records nothing.
std::vector<std::string>* g_order = nullptr;

// Records the tag given as the user pointer, not the text, so the list shows which appender ran
// and in what order.
void Tagged(const qor_base::LogRespond* r, void* user) {
  if (g_order && r->kind == 1) g_order->push_back(static_cast<const char*>(user));
}

class Probe : public qor_base::Appender {
 public:
  Probe(int level, bool above, std::vector<std::string>* seen, bool* closed)
      : seen_(seen), closed_(closed) {
    SetName("probe");
    SetLevel(level);
    SetAboveLevel(above);
  }
  void Close() override { *closed_ = true; }
  void AppendW(const char16_t*) override { seen_->push_back("W"); }
  // Eight bytes behind the time prefix are exactly the marker: a space, two characters of two GBK
  // bytes each, and " - ", so 1 + 4 + 3.
  void AppendA(const char* text) override { seen_->push_back(Body(text).substr(0, 8)); }
  void AppendBin(const unsigned char* data, unsigned long len) override {
    seen_->push_back("B" + std::string(reinterpret_cast<const char*>(data), len));
  }

 private:
  std::vector<std::string>* seen_;
  bool* closed_;
};

TEST(Category, FiltersByExactLevelOrLevelAndAbove) {
  std::vector<std::string> exact, above;
  bool closed = false;
  QorLog log;
  log.GetCategoryIns("a")->AttachAppender(new Probe(2, false, &exact, &closed));
  // Both probes are named "probe" and both receive, so an equal name does not make the second one
  // a duplicate.
  log.GetCategoryIns("a")->AttachAppender(new Probe(2, true, &above, &closed));
  for (int level = 0; level < 4; ++level) log.OutputA(LogFormat(level), "x");
  EXPECT_EQ(exact, (std::vector<std::string>{" 警告 - "}));
  EXPECT_EQ(above, (std::vector<std::string>{" 警告 - ", " 错误 - "}));

  // Byte blocks are not tested by the logger: level 4 reaches "2 and above" only.
  const unsigned char bytes[] = {'z'};
  log.OutputBin(LogFormat(4), bytes, 1);
  log.OutputBin(LogFormat(2), nullptr, 1);
  log.OutputBin(LogFormat(2), bytes, 0);
  // Level 2 matches this probe exactly, so its count would have grown if a null pointer or a zero
  // length were delivered.
  EXPECT_EQ(exact.size(), 1u);
  ASSERT_FALSE(above.empty());
  EXPECT_EQ(above.back(), "Bz");
}

TEST(Category, NamesCompareWithoutCase) {
  QorLog log;
  Category* upper = log.GetCategoryIns("NET");
  EXPECT_EQ(log.GetCategoryIns("Net"), upper);
  EXPECT_EQ(log.GetCategoryIns(nullptr), nullptr);
  EXPECT_TRUE(log.ExsitCategory("net"));
  EXPECT_FALSE(log.ExsitCategory(nullptr));
  EXPECT_FALSE(log.ExsitCategory("other"));
  log.AttachCategory(upper);  // already there: nothing happens

  upper->SetParameter("Port", "7709");
  EXPECT_STREQ(log.GetParameter("net", "Port"), "7709");
  EXPECT_EQ(log.GetParameter("net", "port"), nullptr) << "parameter names are exact";
  EXPECT_EQ(log.GetParameter(nullptr, "Port"), nullptr);
  EXPECT_EQ(log.GetParameter("none", "Port"), nullptr);
  upper->SetParameter("Port", "80");
  EXPECT_STREQ(upper->GetParameter("Port"), "80");
}

TEST(Category, LaterCategoriesAndAppendersReceiveFirst) {
  std::vector<std::string> order;
  g_order = &order;
  QorLog log;
  // Arrays, because the user pointer is a plain void* and a string literal does not convert to
  // that.
  char a1[] = "A1", a2[] = "A2", b1[] = "B1";
  Category* a = log.GetCategoryIns("A");
  a->AttachAppender(qor_base::CallAppender::CreateAppender("a1", &Tagged, a1));
  a->AttachAppender(qor_base::CallAppender::CreateAppender("a2", &Tagged, a2));
  log.GetCategoryIns("B")->AttachAppender(qor_base::CallAppender::CreateAppender("b1", &Tagged, b1));
  log.OutputA(LogFormat(1), "x");
  EXPECT_EQ(order, (std::vector<std::string>{"B1", "A2", "A1"}));
  g_order = nullptr;
}

TEST(Category, TheLastHolderClosesASharedAppender) {
  std::vector<std::string> seen;
  bool closed = false;
  Probe* shared = new Probe(0, true, &seen, &closed);
  auto first = std::make_unique<QorLog>();
  {
    QorLog second;
    first->GetCategoryIns("x")->AttachAppender(shared);
    first->GetCategoryIns("x")->AttachAppender(shared);  // once only
    second.GetCategoryIns("y")->AttachAppender(shared);
    first->OutputA(LogFormat(0), "one");
    // Attached twice to one category, the probe still gets the line once; the logger `second`
    // holds it too but was sent nothing.
    EXPECT_EQ(seen.size(), 1u);
  }
  // The flag lives outside the probe, so it can still be read when the last holder has let the
  // probe go.
  EXPECT_FALSE(closed) << "one holder is left";
  first.reset();
  EXPECT_TRUE(closed);
}

}  // namespace

namespace {

TEST(DefaultLogger, IsOneEmptyInstance) {
  QorLog* first = QorLog::GetInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(QorLog::GetInstance(), first);
  // Holds only while nothing else in the same process has configured the shared instance.
  EXPECT_FALSE(first->ExsitCategory("anything"));
  first->OutputA(LogFormat(1), "nobody listens");
}

}  // namespace

// The web browser box against hosts in the object tree: a silent one and
// one that hands out a window and reads the address and rectangle through
// the ids it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/object_manager.h"  // before the control classes: it declares __dso_handle
#include "skin/list/tests/view_harness.h"
#include "skin/web/qor_web_browser.h"

namespace {

using qor_skin::QorWebBrowser;
using qor_value::Value;

// A host that answers the size and destroy commands only, or (answering)
// also hands out a browser window and takes the address.
class BrowserHost : public skin_test::TreeObject {
 public:
  explicit BrowserHost(bool answering) : answering_(answering) {}
  // Narrows the handle to int, the form in which the control reads it back and sends it in later
  // commands.
  void GetBrowser(int, Value*, Value* result) {
    *result = static_cast<int>(reinterpret_cast<intptr_t>(window));
  }
  // Keeps the id and not the text, so the test can look up the address again after it has changed.
  void SetInfo(int, Value* p, Value*) {
    info_window = static_cast<int>(p[0].Int());
    url_id = static_cast<qor_platform::HandleId>(p[1].Int());
  }
  // Copies the four numbers during the call, because the rectangle behind the id is overwritten by
  // the next SetWebViewRect. An id that can't be resolved is recorded as an empty vector, which
  // makes the comparison fail instead of crashing.
  void OnSize(int, Value* p, Value*) {
    sizes.push_back(static_cast<int>(p[0].Int()));
    const qor_skin::WebViewRect* r =
        QorWebBrowser::RectFromId(static_cast<qor_platform::HandleId>(p[1].Int()));
    rects.push_back(r ? std::vector<int>{r->left, r->top, r->right, r->bottom} : std::vector<int>{});
  }
  void Destroy(int, Value* p, Value*) { destroyed.push_back(static_cast<int>(p[0].Int())); }
  const obj_system::Func_Map* GetInvokeMap() override;

  win::HWND window = nullptr;
  int info_window = 0;
  qor_platform::HandleId url_id = 0;
  std::vector<int> sizes, destroyed;
  std::vector<std::vector<int>> rects;
  bool answering_;
};

// clang-format off
const char kTwoInts[] = {static_cast<char>(qor_value::kInt), static_cast<char>(qor_value::kInt), 0};
// Order matters: the silent host uses the tail of this table, so the size and destroy entries must
// stay last.
const obj_system::Func_Info kAnsweringMethods[] = {
    {1, qor_value::kInt, 1, "OnCommand_GetWebBrower", "", "", "窗口", 0, obj_system::kHandler<&BrowserHost::GetBrowser>},
    {1, qor_value::kNull, 2, "OnCommand_SetWebServerInfo", kTwoInts, "hWnd@pUrl", "地址", 0,
     obj_system::kHandler<&BrowserHost::SetInfo>},
    {1, qor_value::kNull, 3, "OnCommand_OnSizeWebBrower", kTwoInts, "hWnd@pRect", "大小", 0,
     obj_system::kHandler<&BrowserHost::OnSize>},
    {1, qor_value::kNull, 4, "OnCommand_DestoryWebBrowers", skin_test::kOneInt, "hWnd", "销毁", 0,
     obj_system::kHandler<&BrowserHost::Destroy>},
};
// clang-format on
const obj_system::Func_Map* BrowserHost::GetInvokeMap() {
  static const obj_system::Func_Map answering{0, kAnsweringMethods, 4};
  // Skips the first two entries and counts the remaining two, so a request for a window or an
  // address finds no method on this host.
  static const obj_system::Func_Map silent{0, kAnsweringMethods + 2, 2};
  return answering_ ? &answering : &silent;
}

class WebBrowserTest : public skin_test::ViewHarness {
 protected:
  // Both hosts are put in the object tree, and the answering one hands out the harness's own
  // window as the browser window.
  WebBrowserTest() : ViewHarness(200, 100) {
    EXPECT_TRUE(Tree()->AddNode(&host_, &silent_, "silent"));
    EXPECT_TRUE(Tree()->AddNode(&host_, &answering_, "answering"));
    answering_.window = window_;
  }
  // As fixture members the hosts outlive each box made in a test body, as the control requires,
  // and can still be checked for the destroy command afterwards.
  BrowserHost silent_{false}, answering_{true};
};

TEST_F(WebBrowserTest, ASilentHostLeavesTheBoxWithoutAWindow) {
  {
    QorWebBrowser box;
    EXPECT_EQ(std::string(box.Text.GetString()), "浏览器插件");
    box.CreateWebWnd(&silent_);
    EXPECT_EQ(box.GetBrowserWindow(), nullptr);
    EXPECT_EQ(box.SetWebServerInfo(&silent_), 0);
    box.SetWebViewRect(mfc::CRect(1, 2, 30, 40));
    // The size command goes out even without a window, carrying handle 0.
    EXPECT_EQ(silent_.sizes, (std::vector<int>{0}));
    EXPECT_EQ(silent_.rects, (std::vector<std::vector<int>>{{1, 2, 30, 40}}));
  }
  // The inner scope has ended, so the box's destructor has already sent its one destroy command.
  EXPECT_EQ(silent_.destroyed, (std::vector<int>{0}));
  QorWebBrowser unhosted;
  unhosted.CreateWebWnd(nullptr);  // sends nothing, and goes without a crash
}

TEST_F(WebBrowserTest, TheHostReadsTheCurrentAddressThroughItsId) {
  const int handle = static_cast<int>(reinterpret_cast<intptr_t>(window_));
  qor_platform::HandleId url = 0, rect = 0;
  {
    QorWebBrowser box;
    // Set before CreateWebWnd, which sends the address itself as soon as it has a window; that is
    // why info_window is filled without a separate call.
    box.SetWebURL("http://a.example/");
    box.CreateWebWnd(&answering_);
    EXPECT_EQ(box.GetBrowserWindow(), window_);
    EXPECT_EQ(answering_.info_window, handle);
    url = answering_.url_id;
    ASSERT_NE(QorWebBrowser::UrlFromId(url), nullptr);
    EXPECT_EQ(std::string(*QorWebBrowser::UrlFromId(url)), "http://a.example/");
    box.SetWebURL("http://b.example/");  // later: the host reads the new one
    EXPECT_EQ(std::string(*QorWebBrowser::UrlFromId(url)), "http://b.example/");
    box.SetWebViewRect(mfc::CRect(0, 0, 50, 60));
    // One entry only: creating the window sends no rectangle, so the host learns it from
    // SetWebViewRect.
    EXPECT_EQ(answering_.sizes, (std::vector<int>{handle}));
    // Saved while the box lives, to show after the scope that the destructor has released the id.
    rect = box.RectId();

    _DMouseEvent press{5, 5, qor_skin::kMouseLeftDown, 1, 0, 0, 0};
    EXPECT_FALSE(box.OnMouseEvent(&press));
    EXPECT_TRUE(box.OnMouseEnter(&press));
  }
  EXPECT_EQ(answering_.destroyed, (std::vector<int>{handle}));
  EXPECT_EQ(QorWebBrowser::UrlFromId(url), nullptr);  // gone with the box
  EXPECT_EQ(QorWebBrowser::RectFromId(rect), nullptr);
}

}  // namespace

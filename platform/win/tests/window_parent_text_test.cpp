// SetParent, UTF-16 window texts and the hook on a thread's next window.
#include <string>

#include "platform/win/last_error.h"
#include "window_fixture.h"

namespace {

using namespace wintest;

TEST(WindowParent, SetParentMovesTheWindowBetweenParents) {
  HWND a = MakeWindow("Recording", WS_OVERLAPPEDWINDOW, nullptr, RECT{100, 50, 300, 250});
  HWND b = MakeWindow("Recording", WS_OVERLAPPEDWINDOW, nullptr, RECT{400, 50, 600, 250});
  HWND child = MakeWindow("Recording", WS_CHILD | WS_VISIBLE, a, RECT{10, 20, 30, 40});
  HWND inner = MakeWindow("Recording", WS_CHILD, child, RECT{1, 1, 2, 2});
  EXPECT_EQ(SetParent(child, b), a);
  EXPECT_EQ(GetParent(child), b);
  EXPECT_FALSE(IsChild(a, child));
  EXPECT_TRUE(IsChild(b, inner));
  EXPECT_EQ(GetWindow(b, GW_CHILD), child);
  EXPECT_EQ(GetWindow(a, GW_CHILD), nullptr);
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 410) << "the same numbers, now in the new parent's client area";
  EXPECT_EQ(r.top, 70);

  // A top-level window gets a parent too, and back to the desktop.
  HWND popup = MakeWindow("Recording", WS_POPUP, nullptr, RECT{5, 5, 15, 15});
  SetLastError(ERROR_INVALID_DATA);
  EXPECT_EQ(SetParent(popup, a), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "it had no parent";
  EXPECT_EQ(GetParent(popup), a);
  GetWindowRect(popup, &r);
  EXPECT_EQ(r.left, 105);
  EXPECT_EQ(SetParent(popup, nullptr), a);
  EXPECT_EQ(GetParent(popup), nullptr);

  // No cycles, no dead windows.
  EXPECT_EQ(SetParent(child, inner), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetParent(child, child), nullptr);
  EXPECT_EQ(GetParent(child), b);
  HWND gone = MakeWindow();
  DestroyWindow(gone);
  EXPECT_EQ(SetParent(child, gone), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SetParent(gone, a), nullptr);

  // The new parent's destruction takes the child with it.
  DestroyWindow(b);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(inner));
  DestroyWindow(a);
  DestroyWindow(popup);
}

TEST(WindowText, Utf16TextsKeepEveryCharacter) {
  HWND w = MakeWindow();
  // "€" and "😀" have no GBK form.
  const std::u16string text = u"浦发€😀x";
  ASSERT_TRUE(SetWindowTextW(w, text.c_str()));
  EXPECT_EQ(GetWindowTextLengthW(w), 6);
  char16_t back[16];
  EXPECT_EQ(GetWindowTextW(w, back, 16), 6);
  EXPECT_EQ(std::u16string(back), text);
  // A short buffer cuts before a whole character.
  EXPECT_EQ(GetWindowTextW(w, back, 5), 3);
  EXPECT_EQ(std::u16string(back), u"浦发€");
  EXPECT_EQ(GetWindowTextW(w, back, 1), 0);
  EXPECT_EQ(back[0], 0);
  // The GBK forms convert: "😀" has no GBK form; "€" is 0x80.
  char gbk[16];
  EXPECT_EQ(GetWindowTextLength(w), 7);
  EXPECT_EQ(GetWindowText(w, gbk, 16), 7);
  EXPECT_EQ(std::string(gbk), "浦发\x80?x");
  ASSERT_TRUE(SetWindowText(w, "上证"));
  EXPECT_EQ(GetWindowTextW(w, back, 16), 2);
  EXPECT_EQ(std::u16string(back), u"上证");
  DestroyWindow(w);
  EXPECT_FALSE(SetWindowTextW(w, u"a"));
  EXPECT_EQ(GetWindowTextW(w, back, 16), 0);
  EXPECT_EQ(GetWindowTextLengthW(w), 0);
}

TEST(WindowText, TitlesGivenAtCreationReadInBothForms) {
  RegisterRecordingClass("Recording");
  HWND w = CreateWindowEx(WS_EX_TOOLWINDOW, "Recording", "标题", WS_POPUP, 0, 0, 10, 10, nullptr, 0,
                          nullptr, nullptr);
  char16_t back[8];
  EXPECT_EQ(GetWindowTextW(w, back, 8), 2);
  EXPECT_EQ(std::u16string(back), u"标题");
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(w, GWL_EXSTYLE)), WS_EX_TOOLWINDOW);
  DestroyWindow(w);
}

TEST(WindowHook, TheNextWindowIsHandedOverBeforeItsFirstMessage) {
  RegisterRecordingClass("Recording");
  HWND hooked = nullptr;
  size_t messages_before = 0;
  HookNextWindow([&](HWND hwnd) {
    hooked = hwnd;
    messages_before = Log::Get().Of(hwnd).size();
  });
  HWND w = MakeWindow();
  EXPECT_EQ(hooked, w);
  EXPECT_EQ(messages_before, 0u);
  // Used once: the window after it is not handed over.
  hooked = nullptr;
  HWND other = MakeWindow();
  EXPECT_EQ(hooked, nullptr);
  // Another thread's windows are not handed over.
  HookNextWindow([&](HWND hwnd) { hooked = hwnd; });
  {
    WindowThread t;
    EXPECT_EQ(hooked, nullptr);
  }
  HookNextWindow(nullptr);
  HWND third = MakeWindow();
  EXPECT_EQ(hooked, nullptr);
  DestroyWindow(w);
  DestroyWindow(other);
  DestroyWindow(third);
}

}  // namespace

/*
 * Implements the Button, Static, ListBox and ComboBox window classes, and the CListBox and
 * CComboBox wrappers that reach them purely by messages. RegisterControlClasses must run before
 * windows of these classes are created. BoxProc serves both boxes from an Items object that lives
 * from WM_NCCREATE to WM_NCDESTROY. User input changes the state, asks for a repaint and then
 * tells the parent through WM_COMMAND.
 */
#include "platform/mfc/controls.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/colors.h"
#include "platform/mfc/client_dc.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace qor_platform {
namespace {

using namespace win;  // this file's own helpers of the win layer

// The items of a list or combo box, kept in its window's extra bytes.
struct Items {
  std::vector<std::string> texts;
  // -1 for none, else a valid index into `texts`: items are only appended or cleared all at once,
  // and clearing resets this.
  int selected = -1;
};

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it.
Items* ItemsOf(HWND hwnd) { return reinterpret_cast<Items*>(GetWindowLongPtr(hwnd, 0)); }

// The id goes in the low word and the code in the high word: id 5 with code 1 arrives as
// 0x00010005. SendMessage returns only after the parent has handled it, so state must be up to
// date before this call.
void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  WORD id = static_cast<WORD>(GetWindowLongPtr(hwnd, GWLP_ID));
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

std::string TextOf(HWND hwnd) {
  // One byte more than the length for the terminating zero; the resize to the returned count drops
  // it again.
  std::string text(static_cast<size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

void PaintText(HWND hwnd, const std::string& text, bool framed) {
  // Needed even when there is little to draw: BeginPaint marks the area as painted, without which
  // WM_PAINT would keep coming.
  mfc::CPaintDC dc(mfc::CWnd::FromHandle(hwnd));
  RECT r;
  GetClientRect(hwnd, &r);
  dc.FillSolidRect(&r, gdi::GetSysColor(gdi::COLOR_BTNFACE));
  dc.SetBkMode(gdi::TRANSPARENT);
  dc.SetTextColor(gdi::GetSysColor(gdi::COLOR_BTNTEXT));
  if (framed) {
    mfc::CBrush frame(gdi::GetSysColor(gdi::COLOR_BTNSHADOW));
    dc.FrameRect(&r, &frame);
  }
  dc.TextOut(r.left + 2, r.top + 1, text.c_str(), static_cast<int>(text.size()));
}

// Answers the item messages common to both boxes; returns false for others.
bool ItemMessage(Items& items, UINT message, WPARAM w, LPARAM l, bool combo, LRESULT* result) {
  const int count = static_cast<int>(items.texts.size());
  // An index of -1 sent as a WPARAM narrows back to -1 here and so fails the range test.
  const int index = static_cast<int>(w);
  const int err = combo ? CB_ERR : LB_ERR;
  const bool in_range = index >= 0 && index < count;
  // The two boxes use different message numbers for the same request, so each test picks the one
  // for its kind; a list message sent to a combo box is not answered here.
  if (message == (combo ? CB_ADDSTRING : LB_ADDSTRING)) {
    // `count` was taken before the append, so it is the index of the new item: with three items
    // present the answer is 3.
    items.texts.emplace_back(l ? reinterpret_cast<const char*>(l) : "");
    *result = count;
  } else if (message == (combo ? CB_RESETCONTENT : LB_RESETCONTENT)) {
    items.texts.clear();
    items.selected = -1;
    *result = 0;
  } else if (message == (combo ? CB_SETCURSEL : LB_SETCURSEL)) {
    // An index out of range, -1 included, clears the selection and answers with the error value.
    items.selected = in_range ? index : -1;
    *result = in_range ? index : err;
  } else if (message == (combo ? CB_GETCURSEL : LB_GETCURSEL)) {
    *result = items.selected;
  } else if (message == (combo ? CB_GETCOUNT : LB_GETCOUNT)) {
    *result = count;
  } else if (message == (combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN)) {
    *result = in_range ? static_cast<LRESULT>(items.texts[static_cast<size_t>(index)].size()) : err;
  } else if (message == (combo ? CB_GETLBTEXT : LB_GETTEXT)) {
    // The buffer holds GETTEXTLEN + 1 bytes, as on Windows.
    if (!in_range || !l) {
      *result = err;
    } else {
      const std::string& text = items.texts[static_cast<size_t>(index)];
      // std::string::copy writes no terminating zero, so the next line adds it.
      text.copy(reinterpret_cast<char*>(l), text.size());
      reinterpret_cast<char*>(l)[text.size()] = '\0';
      *result = static_cast<LRESULT>(text.size());
    }
  } else {
    return false;
  }
  return true;
}

LRESULT BoxProc(HWND hwnd, UINT message, WPARAM w, LPARAM l, bool combo) {
  if (message == WM_NCCREATE) {
    // The window owns this object; the WM_NCDESTROY branch deletes it.
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new Items));
    return TRUE;
  }
  Items* items = ItemsOf(hwnd);
  if (!items) return DefWindowProc(hwnd, message, w, l);
  if (message == WM_NCDESTROY) {
    // Cleared before the delete, so a later message finds null and goes to DefWindowProc.
    SetWindowLongPtr(hwnd, 0, 0);
    delete items;
    return 0;
  }
  LRESULT result = 0;
  if (ItemMessage(*items, message, w, l, combo, &result)) {
    // Changes made by message repaint the box but do not notify the parent; only the mouse and key
    // input below does.
    if (message != LB_GETCURSEL && message != CB_GETCURSEL) InvalidateRect(hwnd, nullptr, TRUE);
    return result;
  }
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  const int count = static_cast<int>(items->texts.size());
  if (!combo && message == WM_LBUTTONDOWN) {
    // Row i covers the pixels from i * kListItemHeight up to the next row, just as WM_PAINT draws
    // it. A click below the last item gives an index of at least `count` and changes nothing.
    int index = GET_Y_LPARAM(l) / kListItemHeight;
    if (index >= 0 && index < count && index != items->selected) {
      items->selected = index;
      InvalidateRect(hwnd, nullptr, TRUE);
      // Comes last because the parent runs inside it: it may ask for the new selection, or even
      // destroy the box, and `items` is not touched afterwards.
      if (style & LBS_NOTIFY) Notify(hwnd, LBN_SELCHANGE);
    }
    return 0;
  }
  if (combo && message == WM_KEYDOWN && (w == VK_DOWN || w == VK_UP)) {
    int index = items->selected + (w == VK_DOWN ? 1 : -1);
    // With nothing selected either key picks the first item. Otherwise the range test stops at the
    // ends: with three items and index 2, Down gives 3 and is ignored.
    if (items->selected < 0) index = 0;
    if (index >= 0 && index < count && index != items->selected) {
      items->selected = index;
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, CBN_SELCHANGE);
    }
    return 0;
  }
  if (message == WM_PAINT) {
    mfc::CPaintDC dc(mfc::CWnd::FromHandle(hwnd));
    RECT r;
    GetClientRect(hwnd, &r);
    dc.FillSolidRect(&r, gdi::GetSysColor(gdi::COLOR_WINDOW));
    dc.SetBkMode(gdi::TRANSPARENT);
    // A combo box shows just its selected item, or an empty field when there is none.
    if (combo) {
      if (items->selected >= 0) {
        dc.SetTextColor(gdi::GetSysColor(gdi::COLOR_WINDOWTEXT));
        const std::string& text = items->texts[static_cast<size_t>(items->selected)];
        dc.TextOut(2, 1, text.c_str(), static_cast<int>(text.size()));
      }
      return 0;
    }
    for (int i = 0; i < count; ++i) {
      const int top = i * kListItemHeight;
      const bool selected = i == items->selected;
      // The highlight must go down before the row's text, or it would cover it.
      if (selected)
        dc.FillSolidRect(0, top, r.right, kListItemHeight, gdi::GetSysColor(gdi::COLOR_HIGHLIGHT));
      dc.SetTextColor(gdi::GetSysColor(selected ? gdi::COLOR_HIGHLIGHTTEXT : gdi::COLOR_WINDOWTEXT));
      const std::string& text = items->texts[static_cast<size_t>(i)];
      dc.TextOut(2, top + 1, text.c_str(), static_cast<int>(text.size()));
    }
    return 0;
  }
  return DefWindowProc(hwnd, message, w, l);
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  return BoxProc(hwnd, message, w, l, false);
}
LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  return BoxProc(hwnd, message, w, l, true);
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  const DWORD type = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & BS_TYPEMASK;
  // A group box is only a painted frame with its text; mouse messages get default handling and
  // never a BN_CLICKED.
  if (type == BS_GROUPBOX) {
    if (message == WM_PAINT) {
      PaintText(hwnd, TextOf(hwnd), true);
      return 0;
    }
    return DefWindowProc(hwnd, message, w, l);
  }
  switch (message) {
    // With the capture, the button-up arrives here even if the mouse has left the button.
    case WM_LBUTTONDOWN: SetCapture(hwnd); return 0;
    case WM_LBUTTONUP: {
      // No capture means the press did not start on this button, so the release is no click.
      if (GetCapture() != hwnd) return 0;
      // Released before Notify, so the parent's handler runs with the mouse free.
      ReleaseCapture();
      RECT r;
      GetClientRect(hwnd, &r);
      const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      // Letting go outside cancels the click. Right and bottom are exclusive: a width of 80
      // accepts x from 0 to 79.
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) Notify(hwnd, BN_CLICKED);
      return 0;
    }
    case WM_PAINT: PaintText(hwnd, TextOf(hwnd), true); return 0;
    default: return DefWindowProc(hwnd, message, w, l);
  }
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_PAINT) {
    PaintText(hwnd, TextOf(hwnd), false);
    return 0;
  }
  return DefWindowProc(hwnd, message, w, l);
}

}  // namespace

void RegisterControlClasses() {
  static std::once_flag once;
  // Repeated calls, from several threads too, register the classes once.
  std::call_once(once, [] {
    const struct {
      const char* name;
      WNDPROC proc;
      int extra;
    } classes[] = {{"Button", ButtonProc, 0},
                   {"Static", StaticProc, 0},
                   {"ListBox", ListBoxProc, static_cast<int>(sizeof(void*))},
                   {"ComboBox", ComboBoxProc, static_cast<int>(sizeof(void*))}};
    for (const auto& c : classes) {
      WNDCLASS wc{};
      wc.lpfnWndProc = c.proc;
      // The two boxes reserve room for one pointer, the slot at offset 0 that ItemsOf reads.
      wc.cbWndExtra = c.extra;
      wc.lpszClassName = c.name;
      RegisterClass(&wc);
    }
  });
}

}  // namespace qor_platform

namespace mfc {

namespace {

// Asks for the length first, then has the box write into a buffer one byte longer for the zero. A
// negative length is the error answer for a bad index and gives an empty string.
CString ItemText(const CWnd& box, win::UINT len_message, win::UINT text_message, int index) {
  auto length = static_cast<int>(box.SendMessage(len_message, static_cast<win::WPARAM>(index)));
  if (length < 0) return CString();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  box.SendMessage(text_message, static_cast<win::WPARAM>(index),
                  reinterpret_cast<win::LPARAM>(text.data()));
  return CString(text.c_str());
}

int Send(const CWnd& box, win::UINT message, win::WPARAM w = 0, win::LPARAM l = 0) {
  return static_cast<int>(box.SendMessage(message, w, l));
}

}  // namespace

int CListBox::AddString(const char* text) {
  // The box copies the text while handling the message, so the pointer need only last for this
  // call. Null adds an empty item.
  return Send(*this, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text));
}
void CListBox::ResetContent() { Send(*this, win::LB_RESETCONTENT); }
int CListBox::SetCurSel(int index) {
  return Send(*this, win::LB_SETCURSEL, static_cast<win::WPARAM>(index));
}
int CListBox::GetCurSel() const { return Send(*this, win::LB_GETCURSEL); }
int CListBox::GetCount() const { return Send(*this, win::LB_GETCOUNT); }
// A bad index empties `text` rather than leaving its former content.
void CListBox::GetText(int index, CString& text) const {
  text = ItemText(*this, win::LB_GETTEXTLEN, win::LB_GETTEXT, index);
}

int CComboBox::AddString(const char* text) {
  return Send(*this, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text));
}
void CComboBox::ResetContent() { Send(*this, win::CB_RESETCONTENT); }
int CComboBox::SetCurSel(int index) {
  // Returns the index, or CB_ERR when it is out of range. The parent gets no CBN_SELCHANGE for
  // this, so the caller must do any follow-up itself.
  return Send(*this, win::CB_SETCURSEL, static_cast<win::WPARAM>(index));
}
int CComboBox::GetCurSel() const { return Send(*this, win::CB_GETCURSEL); }
int CComboBox::GetCount() const { return Send(*this, win::CB_GETCOUNT); }
void CComboBox::GetLBText(int index, CString& text) const {
  text = ItemText(*this, win::CB_GETLBTEXTLEN, win::CB_GETLBTEXT, index);
}

}  // namespace mfc

// The standard controls a dialog template names: push buttons and group
// boxes ("Button"), static texts ("Static"), list boxes ("ListBox") and
// combo boxes ("ComboBox"), as window classes whose procedures keep the
// items and answer the LB_ and CB_ messages, with the MFC wrappers that send
// them. The classes are registered on first use (RegisterControlClasses).
//
// Input, as there is no desktop: a click on a list box item selects it; the
// up and down keys move a combo box's selection (its list never drops
// down); a click released on a push button clicks it. A change made by the
// user tells the parent through WM_COMMAND (LBN_SELCHANGE only with
// LBS_NOTIFY); a change made by a message never does, as on Windows.
// Controls are used on their window's thread.
#pragma once

#include "platform/mfc/string.h"
#include "platform/mfc/wnd.h"
#include "qor_platform_export.h"

namespace win {

constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_GROUPBOX = 0x7, BS_TYPEMASK = 0xF;
constexpr DWORD LBS_NOTIFY = 0x1;
constexpr DWORD CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3;
constexpr WORD BN_CLICKED = 0, LBN_SELCHANGE = 1, CBN_SELCHANGE = 1;

constexpr UINT LB_ADDSTRING = 0x0180, LB_RESETCONTENT = 0x0184, LB_SETCURSEL = 0x0186,
               LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B;
constexpr UINT CB_ADDSTRING = 0x0143, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_GETLBTEXT = 0x0148,
               CB_GETLBTEXTLEN = 0x0149, CB_RESETCONTENT = 0x014B, CB_SETCURSEL = 0x014E;
constexpr int LB_ERR = -1, CB_ERR = -1;

}  // namespace win

namespace qor_platform {

// Registers "Button", "Static", "ListBox" and "ComboBox" once per process.
QOR_PLATFORM_API void RegisterControlClasses();

// The pixel height of a list box item.
constexpr int kListItemHeight = 16;

}  // namespace qor_platform

namespace mfc {

class QOR_PLATFORM_API CButton : public CWnd {};
class QOR_PLATFORM_API CStatic : public CWnd {};

// Item texts are GBK; an index out of range gives LB_ERR (CB_ERR).
class QOR_PLATFORM_API CListBox : public CWnd {
 public:
  int AddString(const char* text);
  void ResetContent();
  int SetCurSel(int index);  // -1 clears the selection
  int GetCurSel() const;
  int GetCount() const;
  void GetText(int index, CString& text) const;
};

class QOR_PLATFORM_API CComboBox : public CWnd {
 public:
  int AddString(const char* text);
  void ResetContent();
  int SetCurSel(int index);
  int GetCurSel() const;
  int GetCount() const;
  void GetLBText(int index, CString& text) const;
};

}  // namespace mfc

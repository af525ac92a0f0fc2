/*
 * Describes the style dialog in constant tables and registers it under the handle of the module
 * that holds this code. Registration happens while the module's static objects are initialised, so
 * the dialog can be created by its number without any set-up call. The handle found on the way is
 * kept for later callers.
 */
#include "skin/style_dialog/skin_module.h"

#include <cstddef>

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/win/module.h"
#include "skin/style_dialog/style_dlg.h"

namespace qor_skin {

namespace {

using qor_platform::DialogItem;

// The style dialog, in dialog units.
const DialogItem kStyleDialogItems[] = {
    {1, "Button", "确定", 32, 202, 50, 14, win::BS_DEFPUSHBUTTON},
    {2, "Button", "取消", 167, 202, 50, 14, win::BS_PUSHBUTTON},
    {CStyleDlg::kPreviewGroup, "Button", "颜色字体预览", 3, 108, 281, 93, win::BS_GROUPBOX},
    {1003, "Static", "颜色列表", 26, 19, 32, 11, 0},
    {CStyleDlg::kFontList, "ListBox", "", 156, 29, 53, 72, 0x101},
    {-1, "Static", "字体列表", 162, 17, 39, 10, 0},
    {CStyleDlg::kSchemeCombo, "ComboBox", "", 45, 5, 50, 43, 0x402},
    {CStyleDlg::kColorList, "ListBox", "", 4, 30, 81, 74, 0x101},
    {-1, "Static", "配色方案", 5, 7, 33, 8, 0},
    {CStyleDlg::kColorGroup, "Button", "颜色显示", 89, 26, 63, 45, win::BS_GROUPBOX},
    {CStyleDlg::kCustomColor, "Button", "自定义颜色", 91, 75, 54, 14, win::BS_PUSHBUTTON},
    {CStyleDlg::kFontGroup, "Button", "字体显示", 212, 25, 74, 46, win::BS_GROUPBOX},
    {CStyleDlg::kCustomFont, "Button", "自定义字体", 217, 75, 63, 14, win::BS_PUSHBUTTON},
};
const qor_platform::DialogTemplate kStyleDialog = {
    "Dialog",
    295,
    219,
    0x80C800C8,
    kStyleDialogItems,
    sizeof kStyleDialogItems / sizeof kStyleDialogItems[0]};

// The library's entry code: records the module and registers its dialogs.
win::HINSTANCE RecordModule() {
  // The address of a function in this binary identifies the module, whether that is the library or
  // a program it is linked into.
  win::HINSTANCE module = qor_platform::ModuleHandleOf(reinterpret_cast<const void*>(&SkinModule));
  qor_platform::RegisterDialogTemplate(module, CStyleDlg::IDD, &kStyleDialog);
  return module;
}

// Being a static initialiser, this runs once at load. Static initialisers of other files that run
// earlier still read a zero handle from SkinModule().
const win::HINSTANCE g_module = RecordModule();

}  // namespace

win::HINSTANCE SkinModule() { return g_module; }

}  // namespace qor_skin

// The records and numbers that views, panels and controls exchange: the
// mouse and key events a view hands its top panel, the notifications a
// control sends up its panels to the view (ControlCommands), the docking
// sides and the style bits of a control.
#pragma once

#include <cstdint>

// The event records views hand their top panel, named as the view
// interface (IQorPlugin) declares them. A mouse event is in the view's
// bitmap coordinates; its type is one of qor_skin::kMouse*.
struct _DMouseEvent {
  int32_t x;
  int32_t y;
  uint16_t type;
  int16_t count;  // 1 a press or release, 2 the second press of a double click, the wheel delta
  uint8_t shift;  // 0 or 1
  uint8_t control;
  uint16_t reserved;  // 0
};
static_assert(sizeof(_DMouseEvent) == 16, "the mouse event is 16 bytes");

// A key event: panels pass it on unread.
struct _DKeyEvent {
  uint16_t key;  // the virtual-key code
};

namespace qor_skin {

constexpr uint16_t kMouseMove = 0x1, kMouseLeftDown = 0x2, kMouseLeftUp = 0x4, kMouseRightDown = 0x8,
                   kMouseRightUp = 0x10, kMouseWheel = 0x800;

struct ControlCommands {
  enum EnumType : int32_t {
    Activate = 0,
    Capture = 1,
    Release = 2,
    Click = 3,
    DoubleClick = 4,
    Scroll = 5,
    SplitterMoved = 6,
    DrawRow = 7,
    DrawCell = 8,
    ListPress = 9,
    ListRelease = 10,
    ListDoubleClick = 11,
    SortColumn = 12,
    ColumnFitted = 13,
    MenuItem = 14,
  };
};

struct DockStyles {
  enum EnumType : int32_t { None = 0, Left = 1, Top = 2, Right = 3, Bottom = 4, Fill = 5 };
};

// Style bits of a control.
constexpr uint32_t kStyleVisible = 0x1, kStyleEnabled = 0x2, kStyleBorder = 0x4, kStyleHorizontal = 0x8,
                   kStyleVertical = 0x10;
constexpr uint32_t kStyleDefault = kStyleVisible | kStyleEnabled;

}  // namespace qor_skin

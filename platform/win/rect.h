// The rectangle functions, with Windows' rules: right and bottom are
// exclusive, a rectangle with no width or no height is empty, and empty
// rectangles take no part in a union. Each returns FALSE for a null pointer.
#pragma once

#include "platform/win/window_types.h"
#include "qor_platform_export.h"

namespace win {

QOR_PLATFORM_API BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
QOR_PLATFORM_API BOOL SetRectEmpty(RECT* r);
QOR_PLATFORM_API BOOL CopyRect(RECT* dst, const RECT* src);
// TRUE when right <= left or bottom <= top (and for null).
QOR_PLATFORM_API BOOL IsRectEmpty(const RECT* r);
QOR_PLATFORM_API BOOL EqualRect(const RECT* a, const RECT* b);
// Left and top edges inside, right and bottom outside.
QOR_PLATFORM_API BOOL PtInRect(const RECT* r, POINT p);
// Moves left and top out by (dx, dy) and right and bottom the other way.
QOR_PLATFORM_API BOOL InflateRect(RECT* r, int dx, int dy);
QOR_PLATFORM_API BOOL OffsetRect(RECT* r, int dx, int dy);
// The common part; an empty one is (0, 0, 0, 0) and gives FALSE.
QOR_PLATFORM_API BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// The bounding box of the non-empty ones; FALSE (and (0, 0, 0, 0)) when both
// are empty.
QOR_PLATFORM_API BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
// a without b, where b covers a whole side of a (its full width from the top
// or the bottom, or its full height from the left or the right); otherwise
// a itself. FALSE (and (0, 0, 0, 0)) when nothing is left.
QOR_PLATFORM_API BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);

}  // namespace win

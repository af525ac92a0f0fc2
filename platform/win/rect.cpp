/*
 * Does plain arithmetic on RECT values and shares no state. The functions that combine two
 * rectangles compute from both inputs before writing, so dst may be the same object as a or b.
 * Empty results are stored as (0, 0, 0, 0).
 */
#include "platform/win/rect.h"

#include <algorithm>

namespace win {

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// Compares coordinates only, so two empty rectangles at different places are not equal.
BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

// Negative amounts shrink, possibly past nothing: {0, 0, 4, 4} by -3 becomes {3, 3, 1, 1}, which
// IsRectEmpty reports as empty.
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->top -= dy;
  r->right += dx;
  r->bottom += dy;
  return TRUE;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // Rectangles that only touch end up here: {0, 0, 10, 10} and {10, 0, 20, 10} give left and right
  // 10.
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  bool empty_a = IsRectEmpty(a), empty_b = IsRectEmpty(b);
  if (empty_a && empty_b) {
    SetRectEmpty(dst);
    return FALSE;
  }
  // An empty rectangle's coordinates would still stretch the bounding box, so it is left out.
  if (empty_a) return CopyRect(dst, b);
  if (empty_b) return CopyRect(dst, a);
  *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  RECT r = *a, cut;
  if (IntersectRect(&cut, a, b)) {
    // {0, 0, 10, 10} without {0, 0, 10, 4} leaves {0, 4, 10, 10}. A band through the middle would
    // leave two pieces, so r stays a.
    if (cut.left == a->left && cut.right == a->right) {
      if (cut.top == a->top) {
        r.top = cut.bottom;
      } else if (cut.bottom == a->bottom) {
        r.bottom = cut.top;
      }
    } else if (cut.top == a->top && cut.bottom == a->bottom) {
      if (cut.left == a->left) {
        r.left = cut.right;
      } else if (cut.right == a->right) {
        r.right = cut.left;
      }
    }
  }
  // When b covers all of a, the first branch sets r.top to a's bottom, which makes r empty.
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

}  // namespace win

// CPoint, CSize and CRect: the Win32 records with MFC's members and
// operators, on the rectangle rules of platform/win/rect.h (right and bottom
// exclusive; an empty rectangle takes no part in a union). They add no data:
// a CRect is a RECT, so one passes wherever a RECT* goes. Header only.
#pragma once

#include <utility>

#include "platform/win/rect.h"
#include "platform/win/types.h"
#include "platform/win/window_types.h"

namespace mfc {

// Named ahead because CPoint's point difference returns a CSize; the bodies of such members follow
// once CSize is complete.
class CSize;

class CPoint : public win::POINT {
 public:
  CPoint() : win::POINT{0, 0} {}
  CPoint(int x_, int y_) : win::POINT{x_, y_} {}
  CPoint(const win::POINT& p) : win::POINT(p) {}  // NOLINT: implicit as in MFC
  explicit CPoint(const win::SIZE& s) : win::POINT{s.cx, s.cy} {}
  // The coordinates packed in a message's lParam (signed 16-bit words).
  explicit CPoint(win::LPARAM packed)
      : win::POINT{win::GET_X_LPARAM(packed), win::GET_Y_LPARAM(packed)} {}

  void SetPoint(int x_, int y_) {
    x = x_;
    y = y_;
  }
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  // The coordinates are passed by value, so a point may be offset by itself: p += p doubles both
  // fields.
  void Offset(const win::POINT& p) { Offset(p.x, p.y); }
  inline void Offset(const win::SIZE& s);

  bool operator==(const win::POINT& p) const { return x == p.x && y == p.y; }
  bool operator!=(const win::POINT& p) const { return !(*this == p); }
  CPoint& operator+=(const win::POINT& p) {
    Offset(p);
    return *this;
  }
  CPoint& operator-=(const win::POINT& p) {
    // Both negations are taken before either field changes, so p -= p gives (0, 0). The lowest
    // value of the field type has no negation and must not be passed.
    Offset(-p.x, -p.y);
    return *this;
  }
  inline CPoint& operator+=(const win::SIZE& s);
  inline CPoint& operator-=(const win::SIZE& s);
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint operator+(const win::POINT& p) const { return CPoint(x + p.x, y + p.y); }
  inline CPoint operator+(const win::SIZE& s) const;
  inline CPoint operator-(const win::SIZE& s) const;
  // The distance from p to this point.
  inline CSize operator-(const win::POINT& p) const;
};

class CSize : public win::SIZE {
 public:
  CSize() : win::SIZE{0, 0} {}
  CSize(int cx_, int cy_) : win::SIZE{cx_, cy_} {}
  CSize(const win::SIZE& s) : win::SIZE(s) {}  // NOLINT: implicit as in MFC
  explicit CSize(const win::POINT& p) : win::SIZE{p.x, p.y} {}

  void SetSize(int cx_, int cy_) {
    cx = cx_;
    cy = cy_;
  }
  bool operator==(const win::SIZE& s) const { return cx == s.cx && cy == s.cy; }
  bool operator!=(const win::SIZE& s) const { return !(*this == s); }
  CSize& operator+=(const win::SIZE& s) {
    cx += s.cx;
    cy += s.cy;
    return *this;
  }
  CSize& operator-=(const win::SIZE& s) {
    cx -= s.cx;
    cy -= s.cy;
    return *this;
  }
  CSize operator-() const { return CSize(-cx, -cy); }
  CSize operator+(const win::SIZE& s) const { return CSize(cx + s.cx, cy + s.cy); }
  CSize operator-(const win::SIZE& s) const { return CSize(cx - s.cx, cy - s.cy); }
};

inline void CPoint::Offset(const win::SIZE& s) { Offset(s.cx, s.cy); }
inline CPoint& CPoint::operator+=(const win::SIZE& s) {
  Offset(s.cx, s.cy);
  return *this;
}
inline CPoint& CPoint::operator-=(const win::SIZE& s) {
  Offset(-s.cx, -s.cy);
  return *this;
}
inline CPoint CPoint::operator+(const win::SIZE& s) const { return CPoint(x + s.cx, y + s.cy); }
inline CPoint CPoint::operator-(const win::SIZE& s) const { return CPoint(x - s.cx, y - s.cy); }
// The vector that leads from p to this point: (10, 7) - (4, 2) is the size (6, 5), and adding that
// to p gives this point again.
inline CSize CPoint::operator-(const win::POINT& p) const { return CSize(x - p.x, y - p.y); }

// The sides are kept exactly as given: no constructor orders them, so left may exceed right until
// NormalizeRect is called. Code that needs ordered sides must call it first.
class CRect : public win::RECT {
 public:
  CRect() : win::RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : win::RECT{l, t, r, b} {}
  CRect(const win::RECT& r) : win::RECT(r) {}  // NOLINT: implicit as in MFC
  // A null pointer gives the all-zero rectangle instead of being read.
  explicit CRect(const win::RECT* r) : win::RECT(r ? *r : win::RECT{0, 0, 0, 0}) {}
  // The far corner is exclusive, so the size is added without subtracting one: the point (10, 20)
  // with the size (30, 40) makes {10, 20, 40, 60}, whose Width is 30 again.
  CRect(const win::POINT& p, const win::SIZE& s) : win::RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  CRect(const win::POINT& top_left, const win::POINT& bottom_right)
      : win::RECT{top_left.x, top_left.y, bottom_right.x, bottom_right.y} {}

  // Negative when the sides are the wrong way round; Height and Size behave alike.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // The corners as points that alias the rectangle's fields, as in MFC.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  // Relies on right and bottom lying next to each other in RECT, in the order of a point's x and
  // y, and on CPoint adding no data to POINT. A write through the reference moves the rectangle's
  // corner, and the reference lives only as long as the rectangle.
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Halves truncate toward zero.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  operator win::RECT*() { return this; }              // NOLINT: implicit as in MFC
  operator const win::RECT*() const { return this; }  // NOLINT

  bool IsRectEmpty() const { return win::IsRectEmpty(this) != 0; }
  // Stricter than IsRectEmpty: {5, 5, 5, 9} has no width and so is empty, but it is not null
  // because its fields are not all 0.
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // The left and top edges are inside, the right and bottom ones outside: {0, 0, 10, 10} holds (0,
  // 0) but not (10, 10).
  bool PtInRect(const win::POINT& p) const { return win::PtInRect(this, p) != 0; }
  bool EqualRect(const win::RECT* r) const { return win::EqualRect(this, r) != 0; }
  void SetRect(int l, int t, int r, int b) { win::SetRect(this, l, t, r, b); }
  void SetRect(const win::POINT& top_left, const win::POINT& bottom_right) {
    SetRect(top_left.x, top_left.y, bottom_right.x, bottom_right.y);
  }
  void SetRectEmpty() { win::SetRectEmpty(this); }
  void CopyRect(const win::RECT* r) { win::CopyRect(this, r); }

  // Each amount goes to both opposite sides, so the width grows by twice dx: {10, 10, 20, 20} by
  // (2, 3) becomes {8, 7, 22, 23}.
  void InflateRect(int dx, int dy) { win::InflateRect(this, dx, dy); }
  void InflateRect(const win::SIZE& s) { InflateRect(s.cx, s.cy); }
  // Reads r as four separate amounts, one for each side, not as an area. It must not be null.
  void InflateRect(const win::RECT* r) { InflateRect(r->left, r->top, r->right, r->bottom); }
  void InflateRect(int l, int t, int r, int b) {
    // Positive amounts push every side outwards, so left and top are subtracted while right and
    // bottom are added.
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(const win::SIZE& s) { InflateRect(-s.cx, -s.cy); }
  void DeflateRect(const win::RECT* r) { InflateRect(-r->left, -r->top, -r->right, -r->bottom); }
  // Nothing stops the sides from crossing: {0, 0, 10, 10} deflated by 6 on each side becomes {6,
  // 6, 4, 4}, with a width of -2.
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  // Swaps the sides that are the wrong way round.
  void NormalizeRect() {
    // The axes are handled apart, so only the reversed one changes: {10, 0, 2, 5} becomes {2, 0,
    // 10, 5}.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  void OffsetRect(int dx, int dy) { win::OffsetRect(this, dx, dy); }
  void OffsetRect(const win::POINT& p) { OffsetRect(p.x, p.y); }
  void OffsetRect(const win::SIZE& s) { OffsetRect(s.cx, s.cy); }
  // Moves the rectangle so that its left or top edge lies there, its size kept.
  void MoveToX(int x) { OffsetRect(x - left, 0); }
  // Shifts by the distance still to go, which keeps the height: with top at 5, MoveToY(20) adds 15
  // to both top and bottom.
  void MoveToY(int y) { OffsetRect(0, y - top); }
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void MoveToXY(const win::POINT& p) { MoveToXY(p.x, p.y); }

  // Each sets this rectangle and returns whether it is not empty.
  bool IntersectRect(const win::RECT* a, const win::RECT* b) {
    return win::IntersectRect(this, a, b) != 0;
  }
  bool UnionRect(const win::RECT* a, const win::RECT* b) { return win::UnionRect(this, a, b) != 0; }
  // By the Win32 rule the result is a single rectangle, so a is trimmed only where b spans it
  // fully in one direction; an overlap at just a corner leaves a whole.
  bool SubtractRect(const win::RECT* a, const win::RECT* b) { return win::SubtractRect(this, a, b) != 0; }

  bool operator==(const win::RECT& r) const { return win::EqualRect(this, &r) != 0; }
  bool operator!=(const win::RECT& r) const { return !(*this == r); }
  CRect& operator+=(const win::POINT& p) {
    OffsetRect(p);
    return *this;
  }
  CRect& operator+=(const win::SIZE& s) {
    OffsetRect(s);
    return *this;
  }
  // Unlike the point and size forms, which move the rectangle, a RECT pointer grows it side by
  // side.
  CRect& operator+=(const win::RECT* r) {
    InflateRect(r);
    return *this;
  }
  CRect& operator-=(const win::POINT& p) {
    OffsetRect(-p.x, -p.y);
    return *this;
  }
  CRect& operator-=(const win::SIZE& s) {
    OffsetRect(-s.cx, -s.cy);
    return *this;
  }
  CRect& operator-=(const win::RECT* r) {
    DeflateRect(r);
    return *this;
  }
  CRect& operator&=(const win::RECT& r) {
    // The copy keeps the left operand's old value as a source while the result is written into
    // this rectangle.
    CRect a = *this;
    IntersectRect(&a, &r);
    return *this;
  }
  CRect& operator|=(const win::RECT& r) {
    CRect a = *this;
    // An empty side is ignored, so a default CRect can start a running union: {0, 0, 0, 0} |= {5,
    // 5, 9, 9} gives {5, 5, 9, 9}, not a box stretched to the origin.
    UnionRect(&a, &r);
    return *this;
  }
  // The binary operators work on a copy through the matching compound operator, so each pair
  // shares one rule and this rectangle stays unchanged.
  CRect operator+(const win::POINT& p) const {
    CRect r = *this;
    return r += p;
  }
  CRect operator+(const win::SIZE& s) const {
    CRect r = *this;
    return r += s;
  }
  CRect operator-(const win::POINT& p) const {
    CRect r = *this;
    return r -= p;
  }
  CRect operator-(const win::SIZE& s) const {
    CRect r = *this;
    return r -= s;
  }
  CRect operator&(const win::RECT& other) const {
    CRect r = *this;
    return r &= other;
  }
  CRect operator|(const win::RECT& other) const {
    CRect r = *this;
    return r |= other;
  }
};

}  // namespace mfc

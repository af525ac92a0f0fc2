// The recording device context, for layout tests: a DC with a call log
// appends one line for every drawing call made on it (text, lines, shapes,
// fills, pixels, blits, image lists), with the state the call resolved, and
// still draws. Setting colours, modes and objects is not logged: each
// drawing line carries what it used.
//
// Lines are UTF-8 and read, for example (one line each):
//   TextOut (10,20) at=(10,20) "浦发银行" font="宋体" -12 w400 color=#000000
//       bk=OPAQUE #FFFFFF align=LEFT|TOP clip=(0,0,200,100)
//   LineTo (0,0)-(10,5) pen=SOLID 1 #FF0000 rop2=COPYPEN color=#000000
//       bk=OPAQUE #FFFFFF clip=(0,0,200,100)
//   BitBlt (0,0 8x8) src=(4,0) rop=SRCCOPY color=#000000 bk=OPAQUE #FFFFFF
//       clip=(0,0,200,100)
// Text is given as UTF-8; the font by its face name as the LOGFONT gives it,
// its lfHeight and weight, with "italic", "underline" and "strikeout" where
// set; colours as #RRGGBB; rectangles as (left,top,right,bottom); the clip as
// the area the call may touch. TextOut and ExtTextOut give, after the point
// they were called with, the top left of the cell the text took ("at=") once
// the alignment and the current position are applied. DrawText and
// TabbedTextOut add one line for each piece of text they draw
// ("  line (x,y) "text""), so a log shows where every line went.
//
// A log may be shared by several DCs and filled from several threads.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "qor_platform_export.h"

namespace qor_platform {

class QOR_PLATFORM_API CallLog {
 public:
  void Add(std::string line);
  std::vector<std::string> Lines() const;
  // The lines, each ended by a line feed.
  std::string Text() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Makes the DC record into `log` (null stops it); false for a stale DC.
QOR_PLATFORM_API bool SetDcCallLog(gdi::HDC dc, std::shared_ptr<CallLog> log);
// Every DC made for the window from now on (GetDC, BeginPaint) records into
// `log` (null stops it); false for a dead window or one without the drawing
// layer's surface.
QOR_PLATFORM_API bool SetWindowCallLog(win::HWND hwnd, std::shared_ptr<CallLog> log);

}  // namespace qor_platform

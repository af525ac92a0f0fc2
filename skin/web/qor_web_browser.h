// QorWebBrowser: the place of a web page inside a view. It draws nothing of
// the page: it asks the object hosting the view for a native browser
// window, tells it the page address and the rectangle to cover, and tells
// it to destroy the window when the control goes, all by synchronous named
// commands. A host that answers nothing leaves the control without a
// window (handle 0).
//
// The address and the rectangle travel as handle-table ids that live as
// long as the control: the URL (kind string, an mfc::CString, see UrlFromId)
// and the view rectangle (kind object, four int32 left, top, right, bottom,
// see RectFromId); the host reads the current values through them.
// The host is borrowed and must outlive the control. UI thread only.
#pragma once

#include <cstdint>

#include "platform/win/handle_table.h"
#include "qor_skin_export.h"
#include "skin/controls/qor_control.h"

class IQorObject;

namespace qor_skin {

struct WebViewRect {
  int32_t left, top, right, bottom;
};

class QOR_SKIN_API QorWebBrowser : public QorControl {
  QOR_CONTROL_CLASS(QorWebBrowser, QorControl)
 public:
  QorWebBrowser();
  ~QorWebBrowser() override;

  void CreateWebWnd(IQorObject* host);
  // 0 without a browser window.
  int SetWebServerInfo(IQorObject* host);
  void SetWebViewRect(mfc::CRect r);
  mfc::CString GetWebURL() const { return *url_; }
  void SetWebURL(mfc::CString url) { *url_ = url; }
  win::HWND GetBrowserWindow() const { return window_; }

  qor_platform::HandleId UrlId() const { return url_id_; }
  qor_platform::HandleId RectId() const { return rect_id_; }
  static QOR_SKIN_API const mfc::CString* UrlFromId(qor_platform::HandleId id);
  static QOR_SKIN_API const WebViewRect* RectFromId(qor_platform::HandleId id);

  bool OnMouseEvent(const _DMouseEvent*) override { return false; }
  bool OnMouseEnter(const _DMouseEvent*) override { return true; }
  void OnSize() override {}

 private:
  bool Send(const char* function, int with_url_or_rect);

  win::HWND window_ = nullptr;
  std::shared_ptr<mfc::CString> url_;
  std::shared_ptr<WebViewRect> rect_;
  IQorObject* host_ = nullptr;
  qor_platform::HandleId url_id_ = 0;
  qor_platform::HandleId rect_id_ = 0;
};

}  // namespace qor_skin

/*
 * Links a control to the browser window that its host supplies, by sending the host named commands
 * and waiting for each. CreateWebWnd asks for the window and then passes on the address;
 * SetWebViewRect passes on the rectangle, and the destructor asks for the window's end. Commands
 * carry the window handle and at most one handle-table id, through which the host reads the shared
 * string or rectangle.
 */
#include "skin/web/qor_web_browser.h"

#include <vector>

#include "core/command/cmd_invoke_proxy.h"

namespace qor_skin {

using qor_platform::HandleKind;
using qor_platform::HandleTable;
using qor_value::Value;

namespace {

enum Extra { kNothing = 0, kUrl = 1, kRect = 2 };

}  // namespace

QorWebBrowser::QorWebBrowser()
    : url_(std::make_shared<mfc::CString>()),
      rect_(std::make_shared<WebViewRect>(WebViewRect{0, 0, 0, 0})) {
  Text = "浏览器插件";
  url_id_ = HandleTable::Instance().Add(HandleKind::kString, url_);
  rect_id_ = HandleTable::Instance().Add(HandleKind::kObject, rect_);
}

QorWebBrowser::~QorWebBrowser() {
  // Sent while both ids are still registered, and also when the window handle is 0.
  Send("OnCommand_DestoryWebBrowers", kNothing);
  HandleTable::Instance().Release(url_id_, HandleKind::kString);
  HandleTable::Instance().Release(rect_id_, HandleKind::kObject);
}

// The pointer is borrowed: it stays good only while the control holds the string, and is null once
// the id is released.
const mfc::CString* QorWebBrowser::UrlFromId(qor_platform::HandleId id) {
  return HandleTable::Instance().Get<mfc::CString>(id, HandleKind::kString).get();
}

const WebViewRect* QorWebBrowser::RectFromId(qor_platform::HandleId id) {
  return HandleTable::Instance().Get<WebViewRect>(id, HandleKind::kObject).get();
}

bool QorWebBrowser::Send(const char* function, int extra) {
  std::vector<Value> values{Value(static_cast<int>(reinterpret_cast<intptr_t>(window_)))};
  if (extra == kUrl) values.emplace_back(static_cast<int>(url_id_));
  if (extra == kRect) values.emplace_back(static_cast<int>(rect_id_));
  // Pointers are taken only after the last emplace_back, since growing the vector could move the
  // values.
  std::vector<Value*> params;
  for (Value& v : values) params.push_back(&v);
  cmd_system::CmdInvokeProxy proxy(nullptr);
  return proxy.SendCommand(host_, function, &params, nullptr, cmd_system::CmdInvokeProxy::kInfinite);
}

void QorWebBrowser::CreateWebWnd(IQorObject* host) {
  host_ = host;
  if (host) {
    Value result;
    cmd_system::CmdInvokeProxy proxy(nullptr);
    // The proxy leaves a status in the result of a command that did not run:
    // only an answer counts.
    window_ = nullptr;
    if (proxy.SendCommand(host, "OnCommand_GetWebBrower", nullptr, &result,
                          cmd_system::CmdInvokeProxy::kInfinite)) {
      try {
        window_ = reinterpret_cast<win::HWND>(static_cast<intptr_t>(result.Int()));
      } catch (...) {
        window_ = nullptr;  // an answer that is no handle
      }
    }
  }
  SetWebServerInfo(host);
}

int QorWebBrowser::SetWebServerInfo(IQorObject* host) {
  if (!window_) return 0;
  if (host) {
    // The swap makes Send address the given host for this one command; later size and destroy
    // commands still go to the host kept from CreateWebWnd.
    IQorObject* kept = host_;
    host_ = host;
    Send("OnCommand_SetWebServerInfo", kUrl);
    host_ = kept;
  }
  return 1;
}

void QorWebBrowser::SetWebViewRect(mfc::CRect r) {
  *rect_ = WebViewRect{r.left, r.top, r.right, r.bottom};
  Send("OnCommand_OnSizeWebBrower", kRect);
}

}  // namespace qor_skin

// The browser simulator: the peer that loads a plug-in library through its
// three exports, gives every embed of a page description a window, scripts
// it, feeds it input and downloads, records every script it has the page
// evaluate and writes every window's picture to PNG. Tests link it as the
// library sim_browser; the program sim-browser runs one description.
//
// A run: Start (load the library, check the MIME type its version strings
// declare against every embed, NP_GetEntryPoints, NP_Initialize, then per
// embed NPP_New with the attributes in page order, a page window at the
// embed's place and NPP_SetWindow), the steps, Finish (NPP_Destroy of each
// embed, NP_Shutdown, the leak check, unloading) and the records. Anything
// the plug-in does wrong (an object released once too often, memory freed
// that the browser did not give, a browser function called from another
// thread, a script or string that is not UTF-8, objects or memory left at
// shutdown) becomes a report, and a run with a report has failed.
//
// Threads: a Browser is used on the thread that made it, which is the
// browser's main thread, the plug-in thread and the runtime's UI thread.
// Only one Browser at a time may run in a process (Start refuses a second).
#pragma once

#include <jsoncpp/json/json.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/npapi/runtime.h"
#include "platform/win/window_types.h"
#include "sim/browser/page.h"

namespace sim_browser {

namespace detail {
class Session;
}

class Browser {
 public:
  // The run writes into `out_dir` (UTF-8; made when missing): the pictures,
  // results.json, callbacks.json, and downloads/ with the files it delivers.
  Browser(PageDescription page, std::string out_dir);
  // Finishes the run when it has not been finished.
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // False when the run cannot go on (the reports say why); Finish still cleans up.
  bool Start();
  // Every step in order; false when one failed. A step that fails is
  // reported and the next one runs.
  bool RunSteps();
  bool RunStep(const Step& step);
  void Finish();
  // results.json and callbacks.json; false when they cannot be written.
  bool WriteRecords();

  // True while no report has been made.
  bool ok() const;
  std::vector<std::string> reports() const;
  // What results.json holds, and the evaluated scripts as callbacks.json lists them.
  Json::Value results() const;
  Json::Value callbacks() const;

  // A scripted call as a call step makes it: *result gets {"ok", "type",
  // "result"}; false (reported) when the embed's object cannot be reached.
  bool Call(const std::string& embed, const std::string& method, const Json::Value& args,
            Json::Value* result);
  // The embed's scriptable object (asked for on first use; the browser keeps
  // its reference), and its page window; null when it has none.
  npapi::NPObject* ScriptableObject(const std::string& embed);
  win::HWND PageWindow(const std::string& embed) const;
  // The browser's own window, which covers the page.
  win::HWND BrowserWindow() const;
  // The browser's identifier for a name (one name, one identifier), as
  // NPN_GetStringIdentifier gives it.
  npapi::NPIdentifier Identifier(const std::string& name);

 private:
  std::unique_ptr<detail::Session> session_;
};

// The program: reads the description at `page_path`, runs it into `out_dir`
// and writes the records; the reports go to `err`. 0 for a clean run, 1 for
// a run with reports, 2 for a description that cannot be read.
int RunPageFile(const std::string& page_path, const std::string& out_dir, std::ostream& err);

}  // namespace sim_browser

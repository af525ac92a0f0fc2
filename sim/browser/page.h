// A page description: the page the browser simulator shows, the plug-in it
// embeds and what it does with it, read from UTF-8 JSON (README.md gives
// the format). Everything is checked when it is read, so that a run never
// starts on a description it cannot carry out: unknown keys, missing or
// mistyped values, unknown embeds in steps, file names that would leave the
// output folder. Texts stay UTF-8, as a browser keeps them; folders and
// files are absolute UTF-8 paths once read.
#pragma once

#include <jsoncpp/json/json.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/npapi/types.h"

namespace sim_browser {

struct PageRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct Embed {
  std::string id;    // the description's name for it
  std::string type;  // the MIME type it asks for
  PageRect rect;
  // In page order; an attribute without a value has none (a null argv entry).
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<bool> has_value;
  // The element's id: its "id" attribute, "" without one.
  std::string element_id;
};

// URLs under a prefix are served from a folder: prefix + "a/b.xml" is
// folder + "/a/b.xml".
struct UrlRoute {
  std::string prefix;
  std::string folder;
};

// A scripted failure of the requests for one URL, used `times` times in
// description order before the URL is served normally.
struct UrlFailure {
  enum class Kind { kRefuse, kEndWithReason, kNoFile };
  std::string url;
  Kind kind = Kind::kRefuse;
  npapi::NPReason reason = npapi::NPRES_NETWORK_ERR;
  int times = 1;
};

struct Step {
  enum class Kind {
    kCall,
    kMouse,
    kKey,
    kPump,
    kClock,
    kResize,
    kSnapshot,
    kDestroy,
    // components
    kLoad,
    kCreate,
    kInvoke,
    kRelease
  };
  Kind kind = Kind::kCall;
  std::string embed;  // call, resize, snapshot (empty: the whole page), destroy
  // call, invoke
  std::string method;
  // call: strings, numbers, booleans and nulls; invoke: one per in argument,
  // as its kind takes it (call_table.h)
  Json::Value args{Json::arrayValue};
  // load: the component library
  std::string library;
  // create, invoke, release: the component object's name
  std::string object;
  // create: the whole contract id, the interface's call table, and whether
  // an outer object is offered
  std::string contract;
  std::string interface_name;
  bool outer = false;
  // invoke: the out values (by their index among the outs) that page_check.js
  // parses as JSON
  std::vector<int> json_outs;
  // mouse: "move", "down", "up", "click", "dblclick" or "wheel"; key:
  // "down", "up", "press" or "char"
  std::string action;
  std::string button = "left";
  int32_t x = 0, y = 0;
  int32_t delta = 0;
  uint32_t vkey = 0;
  bool shift = false, ctrl = false;
  // pump: for `ms` of the platform's tick clock, or until a condition holds,
  // giving up after `timeout_ms` of real time (-1: 10 s, beyond `ms` for a
  // timed pump).
  int64_t ms = -1;
  int scripts = 0;
  int notified = 0;
  int callbacks = 0;  // page callbacks made by components
  std::string painted;
  int64_t timeout_ms = -1;
  // clock
  bool clock_reset = false;
  bool has_offset = false, has_scale = false;
  int64_t offset_ms = 0;
  double scale = 1;
  // resize
  PageRect rect;
  // snapshot: a file name in the output folder
  std::string file;
};

struct PageDescription {
  std::string folder;             // of the description: relative paths start there
  std::string address;            // the page's URL
  std::string plugin;             // the plug-in library; empty on a page of components only
  bool components = false;        // whether a step loads, creates, invokes or releases components
  int32_t width = 0, height = 0;  // of the page picture
  // Only QOR_EXE_DIR, QOR_MODULE_DIR and QOR_SETTINGS_FILE.
  std::vector<std::pair<std::string, std::string>> environment;
  std::vector<Embed> embeds;
  std::vector<UrlRoute> routes;
  std::vector<UrlFailure> failures;
  std::vector<Step> steps;
};

// Reads a description from its text; relative paths are taken from
// `folder` (absolute, UTF-8). False with a message naming what is wrong.
bool ParsePage(const std::string& json, const std::string& folder, PageDescription* page,
               std::string* error);
// The same from a file (UTF-8 path).
bool LoadPage(const std::string& path, PageDescription* page, std::string* error);

}  // namespace sim_browser

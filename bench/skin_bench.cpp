// qor_skin against what the same work costs elsewhere:
// - QorStyleMgr::GetColor and GetFont of the names the library asks for,
//   against a std::unordered_map from the same names to the same answers
//   (the peer: the usual keyed lookup; both take prepared name strings);
// - loading a ".mox" catalogue of 20,000 pairs (read, parse, fill the map)
//   against reading the same file into memory (the floor).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file/read_whole_file.h"
#include "skin/intl/qor_intl.h"
#include "skin/style/qor_style_mgr.h"

namespace {

// Each benchmark reaches its data through Folder() or Manager(), which build a scratch module
// folder and start the style manager once, on first use, outside the timed loops. The two name
// lists below both write the style's XML and drive the lookups, so the names asked for are the
// ones defined there. The map peers take their answers from the manager itself before timing
// starts. The catalogue pair shares one generated file and its byte count. A failed setup aborts
// the run, while a failed load or read is reported through SkipWithError.
const char* const kColorNames[] = {
    "BACKGROUND",    "AXIS",          "PLUG_BGCOLOR",       "PLUG_FRAME",      "PLUG_TEXT",
    "TEXTHILIGHT",   "PLUG_SELCOLOR", "PLUG_TITLE_BGCOLOR", "PLUG_TITLE_TEXT", "PLUG_TIME_COLOR1",
    "UPTEXT",        "EQUTEXT",       "DOWNTEXT",           "SCROLLBARTEXT",   "SCROLLBARLINE",
    "SCROLLBARBACK", "DEFCOLOR"};
const char* const kFontNames[] = {"PLUG_TITLE", "PLUG_STDFONT", "SMALL", "STD", "DEFAULT"};
constexpr int kPairs = 20000;

// One folder for the run, removed at its end: the module folder with
// config.xml, the style list, one style and a catalogue.
struct RunFolder {
  // The environment is set before any file is written, and callers reach the library's singletons
  // only after this constructor returns, so they start with the folder complete.
  RunFolder() {
    path = "/tmp/qor_bench_skin_XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer; from
    // here on path holds the real name.
    if (!mkdtemp(&path[0])) abort();
    setenv("QOR_MODULE_DIR", (path + "/").c_str(), 1);
    setenv("QOR_EXE_DIR", (path + "/").c_str(), 1);
    if (std::system(
            ("mkdir -p '" + path + "/cfg/system/qor_skin' '" + path + "/locale/zh_CN/LC_MESSAGES'")
                .c_str()) != 0)
      abort();
    // The config entry names the style list by a path under cfg/system, with a backslash, and the
    // next statement writes that list.
    std::ofstream(path + "/cfg/system/config.xml")
        << "<qor><MODULE name=\"qor_skin\"><CONFIG name=\"style\" path=\"qor_skin\\style.xml\" "
           "filetype=\"xml\" modifymode=\"user\"/></MODULE></qor>";
    std::ofstream(path + "/cfg/system/qor_skin/style.xml")
        << "<styles><style name=\"s\" default=\"1\"><colorfont file=\"colorfont.xml\"/>"
           "<img file=\"images.xml\"/></style></styles>";
    std::ofstream(path + "/cfg/system/qor_skin/images.xml") << "<images/>";
    std::ofstream colors(path + "/cfg/system/qor_skin/colorfont.xml");
    colors << "<globals><colors>";
    int i = 0;
    // Addition binds tighter than <<, so the number is summed first: the first name gets
    // 0x00100000, the second 0x00100001, and the last of the 17 gets 0x00100016. Every colour is
    // therefore distinct.
    for (const char* name : kColorNames)
      colors << "<color name=\"" << name << "\" value=\"0x00" << 100000 + i++ << "\"/>";
    colors << "</colors><fonts>";
    for (const char* name : kFontNames) colors << "<font qorfontname=\"" << name << "\" height=\"-12\"/>";
    colors << "</fonts></globals>";
    colors.close();
    mox = path + "/locale/zh_CN/LC_MESSAGES/bench.mox";
    std::string bytes = "mox1.0";
    // Appends a 32-bit value low byte first, whatever the host's byte order: 29 becomes 1D 00 00
    // 00.
    auto word = [&bytes](uint32_t v) {
      for (int b = 0; b < 4; ++b) bytes += static_cast<char>((v >> (8 * b)) & 0xFF);
    };
    // Each pair is key length, key, text length, text, with lengths in bytes rather than
    // characters. For pair 0 the key takes 29 bytes and the text 22: seven Chinese characters of
    // three bytes each in UTF-8, plus one digit.
    for (int p = 0; p < kPairs; ++p) {
      std::string key = "Message number " + std::to_string(p) + " of the views";
      std::string text = u8"视图的第" + std::to_string(p) + u8"条消息";
      word(static_cast<uint32_t>(key.size()));
      bytes += key;
      word(static_cast<uint32_t>(text.size()));
      bytes += text;
    }
    // A zero where the next key length would stand closes the list; no pair can be mistaken for
    // it, as no key is empty.
    word(0);
    std::ofstream(mox, std::ios::binary) << bytes;
    size = bytes.size();
  }
  ~RunFolder() {
    if (std::system(("rm -rf '" + path + "'").c_str()) != 0) fprintf(stderr, "left %s\n", path.c_str());
  }
  std::string path;
  std::string mox;
  size_t size = 0;
};

// The function-local static is built on the first call and destroyed at normal program exit, which
// removes the folder.
const RunFolder& Folder() {
  static const RunFolder folder;
  return folder;
}

qor_skin::QorStyleMgr* Manager() {
  // Must come first: it sets the module folder variables before the style manager is obtained and
  // initialised.
  Folder();
  static qor_skin::QorStyleMgr* mgr = [] {
    qor_skin::QorStyleMgr* m = qor_skin::QorStyleMgr::GetInstance();
    if (m->InitStyleMgr() != 1) abort();
    return m;
  }();
  return mgr;
}

// N is deduced from the array, so a name list can grow without a separate count. The strings are
// built here, ahead of timing.
template <size_t N>
std::vector<mfc::CString> Names(const char* const (&names)[N]) {
  return std::vector<mfc::CString>(names, names + N);
}

void ColorLookupQor(benchmark::State& state) {
  qor_skin::QorStyleMgr* mgr = Manager();
  const std::vector<mfc::CString> names = Names(kColorNames);
  for (auto _ : state)
    for (const mfc::CString& name : names) benchmark::DoNotOptimize(mgr->GetColor(name));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void ColorLookupMap(benchmark::State& state) {
  qor_skin::QorStyleMgr* mgr = Manager();
  const std::vector<mfc::CString> names = Names(kColorNames);
  std::unordered_map<std::string, gdi::COLORREF> map;
  // Filled from the manager's own answers, so both sides return the same colours.
  for (const mfc::CString& name : names) map[name.GetString()] = mgr->GetColor(name);
  // Keys are converted to std::string up front; otherwise each find would also pay for building a
  // temporary.
  std::vector<std::string> keys(names.begin(), names.end());
  for (auto _ : state)
    for (const std::string& key : keys) benchmark::DoNotOptimize(map.find(key)->second);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  state.SetLabel("peer");
}

void FontLookupQor(benchmark::State& state) {
  qor_skin::QorStyleMgr* mgr = Manager();
  const std::vector<mfc::CString> names = Names(kFontNames);
  for (auto _ : state)
    for (const mfc::CString& name : names) benchmark::DoNotOptimize(mgr->GetFont(name));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void FontLookupMap(benchmark::State& state) {
  qor_skin::QorStyleMgr* mgr = Manager();
  const std::vector<mfc::CString> names = Names(kFontNames);
  std::unordered_map<std::string, const mfc::CFont*> map;
  // The map holds only the pointers the manager returned, so a lookup copies no font.
  for (const mfc::CString& name : names) map[name.GetString()] = mgr->GetFont(name);
  std::vector<std::string> keys(names.begin(), names.end());
  for (auto _ : state)
    for (const std::string& key : keys) benchmark::DoNotOptimize(map.find(key)->second);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  state.SetLabel("peer");
}

void MoxLoadQor(benchmark::State& state) {
  // Fetched before the catalogue singleton, so that the environment and the file are in place by
  // then.
  const RunFolder& folder = Folder();
  qor_skin::QorIntl& intl = qor_skin::QorIntl::Instance();
  for (auto _ : state) {
    intl.PreparePackage(qor_skin::QorIntl::kChineseSimplified, "bench");
    benchmark::DoNotOptimize(intl.GetText("Message number 0 of the views"));
  }
  // Every text in the catalogue differs from its key, so getting the key back means no translation
  // was found. Building a std::string makes this compare contents, not pointers.
  if (std::string(intl.GetText("Message number 0 of the views")) == "Message number 0 of the views")
    state.SkipWithError("catalogue not loaded");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(folder.size));
}

void MoxLoadRead(benchmark::State& state) {
  const RunFolder& folder = Folder();
  for (auto _ : state) {
    std::string bytes;
    // The string is new in each iteration, so its allocation is part of the measured floor.
    if (!qor_platform::ReadWholeFile(folder.mox, &bytes, UINT32_MAX)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(folder.size));
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK(ColorLookupQor)->Name("GetColor/qor");
BENCHMARK(ColorLookupMap)->Name("GetColor/unordered_map");
BENCHMARK(FontLookupQor)->Name("GetFont/qor");
BENCHMARK(FontLookupMap)->Name("GetFont/unordered_map");
BENCHMARK(MoxLoadQor)->Name("MoxLoad/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(MoxLoadRead)->Name("MoxLoad/read_file")->Unit(benchmark::kMillisecond);

// The component object, its factory and the module that NSGetModule hands
// to the component registry.
#include <new>
#include <string>

#include "components/watchlistport/block_files_internal.h"
#include "components/watchlistport/importer_internal.h"
#include "components/watchlistport/merge_file_internal.h"
#include "components/watchlistport/watchlist_port.h"
#include "platform/debug/thread_checker.h"
#include "platform/text/code_page.h"
#include "platform/win/module.h"
#include "platform/xpcom/module.h"

namespace watchlistport {

namespace {

using xpcom::NS_OK;
using xpcom::nsAString;
using xpcom::nsresult;

// An in string as the component reads it: the units up to the first zero,
// in GBK ("?" for a character GBK lacks).
std::string In(const nsAString& text) {
  // Without a zero, find answers npos and substr keeps the whole text.
  std::u16string_view units = text.View();
  return qor_platform::Utf16ToGbk(units.substr(0, units.find(u'\0')));
}

void Out(nsAString& out, const std::string& gbk) { out.Assign(qor_platform::GbkToUtf16(gbk)); }

// The blanks CString's Trim removes from a wide text.
std::u16string_view Trimmed(std::u16string_view text) {
  // The range from tab to CR takes in LF, VT and FF as well.
  auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  // The view points into the caller's text. A temporary passed in lives until the end of the full
  // expression, long enough for the Assign calls below.
  return text;
}

// Callers may pass null for a flag they do not want.
void Set(bool* flag, bool value) {
  if (flag) *flag = value;
}

// The folder of this library (no trailing separator), found through an
// address inside it, whatever the file is named.
std::string OwnFolder() {
  // A static object lies in this library's own image, so its address leads to the library and not
  // to the program that loaded it.
  static const char anchor = 0;
  std::string folder = qor_platform::GetModuleDir(&anchor);
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

// Each operation turns its strings into GBK, lets importer_ do the work and turns the answer back.
// The importer keeps sources, root and finds between calls, so a merge must go to the same object
// that scanned.
class WatchlistPort final : public IWatchlistPort {
 public:
  WatchlistPort() : importer_(OwnFolder()) {}

  nsresult QueryInterface(xpcom::REFNSIID iid, void** result) override {
    if (!result) return xpcom::NS_ERROR_NULL_POINTER;
    if (iid == IWatchlistPort::kIid || iid == xpcom::nsISupports::kIid) {
      // The reference belongs to the caller, who gives it back with Release.
      AddRef();
      *result = static_cast<IWatchlistPort*>(this);
      return NS_OK;
    }
    *result = nullptr;
    return xpcom::NS_NOINTERFACE;
  }
  xpcom::nsrefcnt AddRef() override { return static_cast<xpcom::nsrefcnt>(++refs_); }
  xpcom::nsrefcnt Release() override {
    // Kept in a local, because no member may be read once the object is deleted.
    const int32_t left = --refs_;
    if (left == 0) {
      // With the count at 1, an AddRef and Release pair during destruction goes to 2 and back to 1
      // and does not delete a second time.
      refs_ = 1;  // stable while it goes
      delete this;
    }
    return static_cast<xpcom::nsrefcnt>(left);
  }

  nsresult SetConfigPath(const nsAString& folder) override {
    QOR_DCHECK_CALLED_ON_VALID_THREAD(thread_);
    importer_.SetConfigFolder(In(folder));
    return NS_OK;
  }

  nsresult ScanDefaultRoots(nsAString& result, bool* found) override {
    QOR_DCHECK_CALLED_ON_VALID_THREAD(thread_);
    // The pre-check looks for the configured sources, so they have to be loaded first.
    importer_.LoadConfigIfEmpty();
    const bool any = importer_.HasAnySource();
    if (any)
      Out(result, importer_.ScanSources());
    else
      result.Truncate();
    // The flag carries the answer of the pre-check, not that of the scan.
    Set(found, any);
    return NS_OK;
  }

  nsresult ScanRoot(const nsAString& root, nsAString& result, bool* ok) override {
    QOR_DCHECK_CALLED_ON_VALID_THREAD(thread_);
    const std::string text = In(root);
    if (text.empty()) {
      result.Truncate();
      Set(ok, false);
      return NS_OK;
    }
    importer_.LoadConfigIfEmpty();
    // The root stays in the importer, so a later ScanDefaultRoots uses it too.
    importer_.SetScanRoot(text);
    Out(result, importer_.ScanSources());
    Set(ok, true);
    return NS_OK;
  }

  nsresult MergeSelection(const nsAString& selection, nsAString& result, bool* ok) override {
    QOR_DCHECK_CALLED_ON_VALID_THREAD(thread_);
    result.Truncate();
    const std::string text = In(selection);
    // An empty selection stops here and never reaches the importer.
    bool merged = !text.empty() && importer_.MergeSources(text);
    std::string json;
    // The merged codes travel through a file: MergeSources leaves them at merge_path and they are
    // read back here. Without a merge json stays empty, and so does the result.
    if (merged) ReadMergeFile(importer_.merge_path(), &json);
    result.Assign(Trimmed(qor_platform::GbkToUtf16(json)));
    Set(ok, merged);
    return NS_OK;
  }

  nsresult ReadBlockFile(const nsAString& path, nsAString& result, bool* ok) override {
    QOR_DCHECK_CALLED_ON_VALID_THREAD(thread_);
    std::string name, json;
    // The path is mapped to this system first, and a failed mapping skips the read. The namespace
    // is spelled out because the method of the same name hides the free function.
    const bool read = importer_.MapPath(In(path), &name) && watchlistport::ReadBlockFile(name, &json);
    result.Assign(Trimmed(qor_platform::GbkToUtf16(json)));
    Set(ok, read);
    return NS_OK;
  }

  nsresult WriteBlockFiles(const nsAString& folder, const nsAString& groups, bool* ok) override {
    QOR_DCHECK_CALLED_ON_VALID_THREAD(thread_);
    std::string name;
    Set(ok, importer_.MapPath(In(folder), &name) && watchlistport::WriteBlockFiles(name, In(groups)));
    return NS_OK;
  }

 private:
  // Private, so that the object can be neither put on the stack nor deleted from outside; Release
  // is what ends it.
  virtual ~WatchlistPort() = default;

  int32_t refs_ = 0;
  Importer importer_;
  qor_platform::ThreadChecker thread_;
};

nsresult ConstructWatchlistPort(xpcom::nsISupports* outer, xpcom::REFNSIID iid, void** result) {
  if (!result) return xpcom::NS_ERROR_NULL_POINTER;
  *result = nullptr;
  if (outer) return xpcom::NS_ERROR_NO_AGGREGATION;
  WatchlistPort* port = new (std::nothrow) WatchlistPort();
  if (!port) return xpcom::NS_ERROR_OUT_OF_MEMORY;
  // A new object counts 0. This reference makes it 1, a successful QueryInterface 2, and the
  // Release below leaves the caller's one. For an unknown interface the same Release goes from 1
  // to 0 and deletes the object.
  port->AddRef();
  nsresult rv = port->QueryInterface(iid, result);
  port->Release();
  return rv;
}

// Each of these tables ends with an entry of nulls.
const xpcom::ModuleClassEntry kClasses[] = {
    {&IWatchlistPort::kIid, false, nullptr, ConstructWatchlistPort}, {nullptr, false, nullptr, nullptr}};
const xpcom::ModuleContractEntry kContracts[] = {{kContractId, &IWatchlistPort::kIid},
                                                 {nullptr, nullptr}};
const xpcom::ModuleCategoryEntry kCategories[] = {{nullptr, nullptr, nullptr}};
const xpcom::ModuleRecord kRecord = {kModuleVersion, kClasses, kContracts, kCategories,
                                     nullptr,        nullptr,  nullptr};

}  // namespace

}  // namespace watchlistport

QOR_COMPONENT_EXPORT xpcom::nsresult NSGetModule(xpcom::nsISupports*, const char*,
                                                 xpcom::nsIModule** result) {
  return qor_platform::NewGenericModule(&watchlistport::kRecord, result);
}

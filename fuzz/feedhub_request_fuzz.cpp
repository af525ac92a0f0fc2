// Request strings as any module (or page script through it) may send them:
// two texts, cut at the first line break, rewritten into the path form,
// parsed, made canonical, turned into conditions, compared, and put through
// the table of pending requests with its merging.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "feedhub/request/request_manager_internal.h"

namespace {

feedhub::ParsedPtr Load(feedhub::CRequestManager& manager, const std::string& raw) {
  std::string text = raw;
  std::string path;
  if (feedhub::ToPathForm(text.c_str(), path)) text = path;
  auto request = std::make_shared<feedhub::Request>(text);
  if (request->Parse()) {
    std::string canonical;
    request->ToCanonical(canonical);
    // What a data request carries once it is served parses again.
    request->text = canonical;
    feedhub::Request again(canonical);
    again.Parse();
    request->KeyText();
  }
  return manager.MakeParsedRequst(request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t cut = all.find('\n');
  std::string first = all.substr(0, cut);
  std::string second = cut == std::string::npos ? all : all.substr(cut + 1);
  // Texts are C strings where they come from.
  first = first.c_str();
  second = second.c_str();

  feedhub::CRequestManager manager;
  feedhub::ParsedPtr a = Load(manager, first);
  feedhub::ParsedPtr b = Load(manager, second);
  feedhub::IsCoveredBy(a->conditions(), b->conditions());
  feedhub::IsCoveredBy(b->conditions(), a->conditions());
  feedhub::SameConditions(a->conditions(), b->conditions());
  for (const char* name : {"obj", ".obj", "time", ""}) {
    a->conditions().FindCondition(name, feedhub::kCondString);
    a->conditions().FindCondition(name, feedhub::kCondNumber);
  }

  manager.table().Add(a);
  std::vector<feedhub::ParsedPtr> related;
  feedhub::ParsedPtr to_send;
  int outcome = manager.MergeOrAdd(related, b, to_send);
  if (outcome == feedhub::CRequestManager::kMerged) {
    // The merged request replaced the related ones, and covers them.
    if (!to_send || !manager.table().Contains(to_send)) std::abort();
    for (const feedhub::ParsedPtr& old : related)
      if (manager.table().Contains(old)) std::abort();
  }
  std::vector<feedhub::ParsedPtr> found;
  manager.table().Query(found, a);
  manager.table().Remove(a);
  manager.table().Remove(b);
  if (to_send) manager.table().Remove(to_send);
  manager.BuildMerged({a, b, a}, 1);
  manager.table().Clear();
  return 0;
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "platform/gdi/font_instance_internal.h"
#include "platform/gdi/font_table.h"

namespace gdi {
namespace detail {

namespace {

// Sizes beyond this are drawn at it: a glyph of a larger em would take more
// memory than any view needs.
constexpr int kMaxPixels = 2048;
// The cell of a height of 0.
constexpr int kDefaultCell = 16;
// Instances kept alive after their last font has gone, as a font mapper's
// cache would: code that makes and drops the same font for every piece of
// text (a bold run in each table cell) then finds its glyphs still rendered.
constexpr size_t kRecentInstances = 16;

int Clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 1, kMaxPixels)); }

std::string KeyOf(const FontRequest& r) {
  std::string key = r.family;
  key += '\0';
  for (int v :
       {r.em, r.cell, r.width, r.x_em, r.weight, int{r.italic}, int{r.underline}, int{r.strike_out},
        int{r.antialias}, int{r.char_set}, int{r.pitch_and_family}, int{r.fallback_only}}) {
    key += std::to_string(v);
    key += ',';
  }
  return key;
}

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<FontInstance>> live;
  std::deque<std::shared_ptr<FontInstance>> recent;  // newest last
};

Registry& Instances() {
  static Registry* registry = new Registry;  // lives as long as the process
  return *registry;
}

}  // namespace

FontRequest ReadLogFont(const LOGFONT& font) {
  FontRequest r;
  r.family = qor_platform::FontFamilyFor(
      std::string_view(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)));
  int64_t h = font.lfHeight;
  if (h < 0) {
    r.em = Clamp(-h);
  } else {
    r.cell = h == 0 ? kDefaultCell : Clamp(h);
  }
  if (font.lfWidth != 0) r.width = Clamp(std::llabs(int64_t{font.lfWidth}));
  r.weight = font.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(font.lfWeight, 1000);
  r.italic = font.lfItalic != 0;
  r.underline = font.lfUnderline != 0;
  r.strike_out = font.lfStrikeOut != 0;
  r.antialias = font.lfQuality == ANTIALIASED_QUALITY || font.lfQuality == CLEARTYPE_QUALITY ||
                font.lfQuality == CLEARTYPE_NATURAL_QUALITY;
  r.char_set = font.lfCharSet == ANSI_CHARSET ? ANSI_CHARSET : GB2312_CHARSET;
  r.pitch_and_family = font.lfPitchAndFamily;
  return r;
}

std::shared_ptr<FontInstance> RealizeRequest(const FontRequest& request) {
  Registry& registry = Instances();
  std::string key = KeyOf(request);
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.live.find(key);
  if (it != registry.live.end()) {
    if (auto instance = it->second.lock()) return instance;
  }
  std::shared_ptr<FontInstance> instance;
  if (request.family == qor_platform::kTestFace) {
    instance = MakeTestFont(request);
  } else {
    instance = MakeFreeTypeFont(request);
    if (!instance && !request.fallback_only) {
      FontRequest other = request;
      other.family = qor_platform::FallbackFamilyFor(request.family);
      other.fallback_only = true;  // draws everything itself
      instance = MakeFreeTypeFont(other);
    }
    if (!instance) instance = MakeTestFont(request);
  }
  // Forget instances that have gone, so that the registry does not grow.
  for (auto i = registry.live.begin(); i != registry.live.end();) {
    i = i->second.expired() ? registry.live.erase(i) : std::next(i);
  }
  registry.live[key] = instance;
  registry.recent.push_back(instance);
  if (registry.recent.size() > kRecentInstances) registry.recent.pop_front();
  return instance;
}

std::shared_ptr<FontInstance> FontInstance::Realize(const LOGFONT& font) {
  return RealizeRequest(ReadLogFont(font));
}

FontInstance::~FontInstance() = default;

const Glyph* FontInstance::LookupLocked(char32_t code) {
  auto it = glyphs_.find(code);
  if (it != glyphs_.end()) return it->second.get();
  auto glyph = std::make_unique<Glyph>();
  if (!Render(code, glyph.get())) {
    if (!fallback_made_) {
      fallback_ = MakeFallback();
      fallback_made_ = true;
    }
    bool found = false;
    if (fallback_) {
      // A fallback instance has no fallback of its own, so this lock is
      // always the innermost glyph lock.
      std::lock_guard<std::mutex> lock(fallback_->mutex_);
      found = fallback_->Render(code, glyph.get());
    }
    if (!found) *glyph = Missing(code);
  }
  const Glyph* result = glyph.get();
  glyphs_.emplace(code, std::move(glyph));
  return result;
}

void FontInstance::Lookup(const char32_t* codes, size_t count, const Glyph** out) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < count; ++i) out[i] = LookupLocked(codes[i]);
}

const Glyph* FontInstance::Lookup(char32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  return LookupLocked(code);
}

}  // namespace detail
}  // namespace gdi

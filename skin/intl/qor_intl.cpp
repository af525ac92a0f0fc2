/*
 * Loads one language's catalogue into a process-wide map and answers messages from it.
 * PreparePackage empties the map, settles the language and calls LoadCatalogue. RemovePrefix and
 * both forms of LF2CRLF start from what GetText returns, so they also work on messages without a
 * translation.
 */
#include "skin/intl/qor_intl.h"

#include <cstring>

#include "base/fs/file_helper.h"
#include "base/fs/path.h"
#include "platform/file/read_whole_file.h"
#include "platform/text/code_page.h"
#include "skin/intl/mox_reader_internal.h"

namespace qor_skin {

namespace {

// Lives until the process ends, as the texts handed out point into it.
MoxCatalogue& Catalogue() {
  static MoxCatalogue* catalogue = new MoxCatalogue;
  return *catalogue;
}

const char kEmpty[] = "";

bool EndsWithSeparator(const std::string& s) {
  return !s.empty() && (s.back() == '\\' || s.back() == '/');
}

}  // namespace

QorIntl& QorIntl::Instance() {
  static QorIntl instance;
  return instance;
}

win::UINT QorIntl::GetCodePage() { return win::GetACP(); }

QorIntl::LanguageName QorIntl::ChooseLanguage(int language, win::UINT code_page) {
  if (language == kEnglish || language == kChineseSimplified || language == kChineseTraditional)
    return static_cast<LanguageName>(language);
  if (code_page == 936 || code_page == 54936) return kChineseSimplified;
  if (code_page == 950) return kChineseTraditional;
  return kEnglish;
}

const char* QorIntl::LanguageFolder(LanguageName language) {
  switch (language) {
    case kChineseSimplified: return "zh_CN";
    case kChineseTraditional: return "zh_TW";
    default: return "en";
  }
}

bool QorIntl::LoadCatalogue(const std::string& path) {
  if (!qor_base::FileHelper::IsFileExist(path.c_str())) return false;
  std::string bytes;
  // Lengths are 32-bit: a larger file is no catalogue.
  if (!qor_platform::ReadWholeFile(path, &bytes, UINT32_MAX)) return false;
  // Adds to what is already there. The result is true for anything with a valid header, even when
  // damage left no pairs.
  return ReadMoxBytes(bytes, &Catalogue());
}

void QorIntl::PreparePackage(LanguageName language, const char* domain) {
  std::string folder = qor_base::GPath::GetModuleFolder().string();
  if (folder.empty()) return;
  folder += EndsWithSeparator(folder) ? "locale" : "\\locale";
  Catalogue().clear();
  // Set before the file is looked for, so GetPackageLanguage gives the chosen language even when
  // its file is missing or the domain is null.
  language_ = ChooseLanguage(language, GetCodePage());
  if (!domain) return;
  LoadCatalogue(folder + "\\" + LanguageFolder(language_) + "\\LC_MESSAGES\\" + domain + ".mox");
}

const char* QorIntl::GetText(const char* message) const {
  if (!message || !*message) return kEmpty;
  const MoxCatalogue& catalogue = Catalogue();
  auto it = catalogue.find(message);
  return it == catalogue.end() ? message : it->second.c_str();
}

const char* QorIntl::RemovePrefix(const char* message, char separator) const {
  const char* text = GetText(message);
  const char* last = std::strrchr(text, separator);
  // With a zero separator strrchr finds the terminator, and last + 1 would point past the text;
  // the second test returns the whole text instead.
  return last && separator ? last + 1 : text;
}

const char* QorIntl::LF2CRLF(const char* message, std::string& out) const {
  out.clear();
  for (const char* p = GetText(message); *p; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return out.c_str();
}

const char* QorIntl::LF2CRLF(const char* message, char* buffer, int size) const {
  if (!buffer || size < 1) return buffer;
  int used = 0;
  for (const char* p = GetText(message); *p; ++p) {
    int need = *p == '\n' ? 2 : 1;
    // One byte is kept for the zero. For "a\nb" and size 3, used is 1 after the "a" and the pair
    // needs 2: 3 is more than 2, so the result is "a". With size 4 the pair fits.
    if (used + need > size - 1) break;
    if (*p == '\n') buffer[used++] = '\r';
    buffer[used++] = *p;
  }
  buffer[used] = '\0';
  return buffer;
}

}  // namespace qor_skin

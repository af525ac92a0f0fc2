// QorIntl: the translated user-facing texts of the views, from one ".mox"
// catalogue for one language and text domain:
// <module folder>\locale\<en|zh_CN|zh_TW>\LC_MESSAGES\<domain>.mox, the
// module folder being libqor_base.so's. The host prepares it once at
// start-up; views then ask GetText for each message. Keys and texts are byte
// strings as the file holds them (UTF-8 for catalogues made from ".po"
// files); a message the catalogue lacks is its own translation.
//
// One process-wide catalogue without a lock: PreparePackage replaces it and
// must not run while another thread translates (both run on the UI
// thread). A text GetText returns stays valid until the next PreparePackage.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"
#include "qor_skin_export.h"

namespace qor_skin {

class QOR_SKIN_API QorIntl {
 public:
  enum LanguageName { kNone = 0, kEnglish = 1, kChineseSimplified = 2, kChineseTraditional = 3 };

  static QorIntl& Instance();
  // The ANSI code page (936 on this system).
  static win::UINT GetCodePage();
  // 1, 2 and 3 stay; anything else by the code page: 936 and 54936 give
  // simplified Chinese, 950 traditional, any other English.
  static LanguageName ChooseLanguage(int language, win::UINT code_page);
  // "en", "zh_CN" or "zh_TW".
  static const char* LanguageFolder(LanguageName language);

  // Empties the catalogue, chooses the language (ChooseLanguage with the
  // ANSI code page) and loads the domain's file, if any; nothing at all
  // when the module folder is unknown. A null domain loads nothing.
  void PreparePackage(LanguageName language, const char* domain);
  LanguageName GetPackageLanguage() const { return language_; }

  // "" for a null or empty message; the stored text (perhaps empty) of a
  // known one; else the message itself.
  const char* GetText(const char* message) const;
  // The translation after the last `separator` in it (all of it without one).
  const char* RemovePrefix(const char* message, char separator) const;
  // The translation with every "\n" as "\r\n", into out (returned).
  const char* LF2CRLF(const char* message, std::string& out) const;
  // The same into buffer: at most size - 1 bytes and a zero, stopping before
  // a character or "\r\n" pair that does not fit; size must be at least 1.
  const char* LF2CRLF(const char* message, char* buffer, int size) const;

  // Loads a ".mox" file into the catalogue (what PreparePackage does after
  // emptying it); false when nothing could be read.
  static bool LoadCatalogue(const std::string& path);

 protected:
  QorIntl() = default;
  QorIntl& operator=(const QorIntl&) { return *this; }

 private:
  LanguageName language_ = kNone;
};

}  // namespace qor_skin

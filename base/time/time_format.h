// Formats a time after replacing quarter placeholders ("%e": 1 to 4,
// "%E": 一 to 四 by default) with the quarter's configured name.
#pragma once

#include <ctime>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API CTimeFormat {
 public:
  class QOR_BASE_API CDefSeason {
   public:
    // `definition`: a JSON object from quarter number ("0" to "3") to name.
    CDefSeason(const std::string& placeholder, const std::string& definition);
    virtual ~CDefSeason() = default;
    // Replaces every placeholder in `format` with the name of tm's quarter.
    virtual void ReplaceSeason(const struct tm* tm, std::string& format) const;

   private:
    std::string placeholder_;
    std::map<int, std::string> names_;
    std::regex pattern_;  // compiled once
    bool valid_ = false;
  };

  CTimeFormat();
  CTimeFormat(const CTimeFormat&) = default;
  CTimeFormat& operator=(const CTimeFormat&) = default;

  void SetSeasonDefine(const std::string& placeholder, const std::string& definition);
  // Normalises tm in place; throws std::invalid_argument for a time that
  // cannot be broken down. Empty when the text passes 127 bytes.
  std::string FormatDateTime(struct tm* tm, const std::string& format) const;

 private:
  std::map<std::string, std::shared_ptr<CDefSeason>> seasons_;
};

}  // namespace qor_base

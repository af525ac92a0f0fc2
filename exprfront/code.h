// The result of a translation: the generated Lua text and the map from
// formula lines to generated lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exprfront_export.h"

namespace exprfront {

class EXPRFRONT_API Code {
 public:
  Code();
  ~Code();
  Code(const Code&) = delete;
  Code& operator=(const Code&) = delete;

  // Records generated line `destLine` for source line `sourceLine`; false when
  // that line already has an entry (or is negative).
  bool AddLine(int sourceLine, int destLine);
  // The source line whose generated text holds line `destLine`, or -1.
  int GetSourceLine(int destLine) const;
  // The number of generated lines of source line `sourceLine`, with its first
  // generated line in `firstLine`; -1 when the line has no entry.
  int GetDestLine(int sourceLine, int& firstLine) const;
  int GetSourceLines() const;
  int GetDestLines() const;

  const std::string& GetDestCode() const;
  void SetDestCode(const std::string& code);

 private:
  // Entry 0 is the script as a whole, entry n source line n; -1 is no entry.
  std::unique_ptr<std::vector<int>> lineMap;
  std::unique_ptr<std::string> destCode;
};

}  // namespace exprfront

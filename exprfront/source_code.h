// The character sources a translation reads: a file or a copy of a text.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "exprfront_export.h"

namespace exprfront {

class EXPRFRONT_API SourceCode {
 public:
  virtual ~SourceCode() = default;
  // The next byte, or -1 (the byte 0xFF) at the end.
  virtual char NextChar() = 0;
};

class EXPRFRONT_API FileScript : public SourceCode {
 public:
  // Takes ownership of `file`, which may be null.
  explicit FileScript(FILE* file);
  ~FileScript() override;
  FileScript(const FileScript&) = delete;
  FileScript& operator=(const FileScript&) = delete;
  char NextChar() override;

 private:
  FILE* file;
};

class EXPRFRONT_API BufferScript : public SourceCode {
 public:
  BufferScript(const char* text, size_t length);
  char NextChar() override;

 private:
  std::unique_ptr<char[]> buffer;
  size_t length;
  size_t position = 0;
};

}  // namespace exprfront

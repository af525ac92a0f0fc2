/*
 * Hands out a file or a private copy of a text byte by byte, then -1 at the end.
 */
#include "exprfront/source_code.h"

#include <cstring>

namespace exprfront {

FileScript::FileScript(FILE* file) : file(file) {}

FileScript::~FileScript() {
  if (file) fclose(file);
}

char FileScript::NextChar() {
  if (!file) return -1;
  return static_cast<char>(fgetc(file));
}

// An empty text may come as a null pointer, so memcpy is skipped for length 0.
BufferScript::BufferScript(const char* text, size_t length)
    : buffer(new char[length ? length : 1]), length(length) {
  if (length) std::memcpy(buffer.get(), text, length);
}

char BufferScript::NextChar() {
  if (position == length) return -1;
  return buffer[position++];
}

}  // namespace exprfront

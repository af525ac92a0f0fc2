// Version strings in the resource registry. The block a module registers
// (and GetFileVersionInfo copies out) is our own layout, little-endian:
//   "QVER", u32 total length of the block, u16 language, u16 code page,
//   u32 count, then per string: u32 name length, the name and a zero,
//   u32 value length, the value and a zero.
// The zeros let VerQueryValue hand out pointers to C strings inside it.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/bytes/little_endian.h"
#include "platform/win/last_error.h"
#include "platform/win/module.h"
#include "platform/win/resource.h"

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'E', 'R'};
// Magic 4, total 4, language 2, code page 2 and count 4 bytes make 16.
constexpr size_t kHeaderSize = 16;

// Measures first, then writes into a block of exactly that size, so the sum here and the writes
// below must change together. One string "A" with value "1.0" takes 16 + (4 + 1 + 1) + (4 + 3 + 1)
// = 30 bytes.
std::string EncodeBlock(const qor_platform::VersionString* strings, size_t count, win::WORD language,
                        win::WORD code_page) {
  size_t total = kHeaderSize;
  for (size_t i = 0; i < count; ++i)
    total += 4 + strlen(strings[i].name) + 1 + 4 + strlen(strings[i].value) + 1;
  std::string block(total, '\0');
  qor_platform::ByteWriter out(block.data(), block.size());
  out.Bytes(kMagic, sizeof kMagic);
  out.U32(static_cast<uint32_t>(total));
  out.U16(language);
  out.U16(code_page);
  out.U32(static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    for (const char* text : {strings[i].name, strings[i].value}) {
      size_t n = strlen(text);
      // The stored length leaves out the zero that follows the text; FindString adds 1 to step
      // over it.
      out.U32(static_cast<uint32_t>(n));
      out.Bytes(text, n);
      out.U8(0);
    }
  }
  return block;
}

// A block as VerQueryValue reads it.
struct Block {
  const uint8_t* translation = nullptr;  // language and code page words
  win::WORD language = 0;
  win::WORD code_page = 0;
  uint32_t count = 0;
  const uint8_t* strings = nullptr;
  size_t strings_size = 0;
};

// Reads the header and leaves pointers into data, so data must outlive the Block. No buffer size
// is passed in: the caller must supply at least the 16 header bytes and as many bytes in all as
// the header's total states.
bool OpenBlock(const void* data, Block* block) {
  if (!data) return false;
  qor_platform::ByteCursor head(data, kHeaderSize);
  const uint8_t* magic;
  uint32_t total;
  // A total below 16 is refused because the subtraction for strings_size would wrap.
  if (!head.Bytes(sizeof kMagic, &magic) || memcmp(magic, kMagic, sizeof kMagic) != 0 ||
      !head.U32(&total) || total < kHeaderSize)
    return false;
  // Taken before the two words are read, so it points at the 4 bytes that a Translation query
  // returns.
  block->translation = head.pos();
  head.U16(&block->language);
  head.U16(&block->code_page);
  head.U32(&block->count);
  block->strings = static_cast<const uint8_t*>(data) + kHeaderSize;
  block->strings_size = total - kHeaderSize;
  return true;
}

// Folds only ASCII a to z, whatever the locale; other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The value of that name: its text (zero-ended) and length without the zero.
bool FindString(const Block& block, std::string_view name, const char** value, uint32_t* length) {
  // Walks the records in order, as their lengths vary and there is no index. The first match wins
  // when a name occurs twice.
  qor_platform::ByteCursor in(block.strings, block.strings_size);
  for (uint32_t i = 0; i < block.count; ++i) {
    uint32_t name_length, value_length;
    const uint8_t *n, *v;
    // The lengths are widened to 64 bits before adding 1, since 0xFFFFFFFF + 1 would wrap to 0 in
    // 32 bits. A record that does not fit ends the whole search, because the start of the next one
    // is then unknown.
    if (!in.U32(&name_length) || !in.Bytes(uint64_t{name_length} + 1, &n) || !in.U32(&value_length) ||
        !in.Bytes(uint64_t{value_length} + 1, &v))
      return false;
    if (EqualNoCase(std::string_view(reinterpret_cast<const char*>(n), name_length), name)) {
      *value = reinterpret_cast<const char*>(v);
      *length = value_length;
      return true;
    }
  }
  return false;
}

// Splits at either slash and drops empty parts, so a leading or doubled slash does no harm:
// "\StringFileInfo\080404B0\FileVersion" gives three parts. The parts are views into path and live
// no longer than its text.
std::vector<std::string_view> PathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the end so that the last part is stored without a closing slash.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string TranslationKey(const Block& block) {
  // Two 16-bit words give exactly 8 hex digits, plus the zero: language 0x0804 and code page
  // 0x04B0 become "080404B0".
  char key[9];
  snprintf(key, sizeof key, "%04X%04X", block.language, block.code_page);
  return key;
}

// The module's version block; false with the last error when it has none.
bool ModuleBlock(win::HMODULE module, std::string* bytes) {
  win::HRSRC found =
      win::FindResource(module, win::MAKEINTRESOURCE(win::VS_VERSION_INFO), win::RT_VERSION());
  if (!found) {
    win::SetLastError(win::ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  const char* data = static_cast<const char*>(win::LockResource(win::LoadResource(module, found)));
  // Copied out, so the bytes stay valid after FileBlock frees the library.
  bytes->assign(data, win::SizeofResource(module, found));
  return true;
}

// The block of a library file, loading it for the look-up when it is not loaded.
bool FileBlock(const char* file_name, std::string* bytes) {
  win::HMODULE module = win::GetModuleHandle(file_name);
  bool loaded_here = false;
  if (!module) {
    module = win::LoadLibrary(file_name);
    if (!module) {
      win::SetLastError(win::ERROR_MOD_NOT_FOUND);
      return false;
    }
    loaded_here = true;
  }
  bool found = ModuleBlock(module, bytes);
  // Only a library loaded by this call is released; one that was already loaded keeps its
  // references.
  if (loaded_here) win::FreeLibrary(module);
  // Set again after FreeLibrary, so the caller sees this error whatever the unloading left behind.
  if (!found) win::SetLastError(win::ERROR_RESOURCE_TYPE_NOT_FOUND);
  return found;
}

}  // namespace

namespace win {

// Gives the size to allocate for GetFileVersionInfo, or 0 when there is no block. Each of the two
// calls looks the block up anew.
DWORD GetFileVersionInfoSize(const char* file_name, DWORD* handle) {
  if (handle) *handle = 0;
  std::string block;
  if (!file_name || !FileBlock(file_name, &block)) return 0;
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfo(const char* file_name, DWORD, DWORD size, void* data) {
  std::string block;
  if (!file_name || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FileBlock(file_name, &block)) return FALSE;
  // A larger buffer is fine; one that is too small gets nothing, not a truncated block.
  if (size < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(data, block.data(), block.size());
  return TRUE;
}

// Answers with pointers into data, so they are valid only as long as the caller keeps that buffer.
// On FALSE *buffer and *length are left as they were.
BOOL VerQueryValue(const void* data, const char* sub_block, void** buffer, UINT* length) {
  Block block;
  if (!sub_block || !buffer || !length || !OpenBlock(data, &block)) return FALSE;
  std::vector<std::string_view> parts = PathParts(sub_block);
  if (parts.size() == 2 && EqualNoCase(parts[0], "VarFileInfo") && EqualNoCase(parts[1], "Translation")) {
    *buffer = const_cast<uint8_t*>(block.translation);
    *length = 4;
    return TRUE;
  }
  // A block holds one translation, so the middle part must name exactly that language and code
  // page; there is no fallback to another.
  if (parts.size() != 3 || !EqualNoCase(parts[0], "StringFileInfo") ||
      !EqualNoCase(parts[1], TranslationKey(block)))
    return FALSE;
  const char* value;
  uint32_t value_length;
  // The length handed out counts the zero, unlike the stored one: "1.0" gives 4.
  if (!FindString(block, parts[2], &value, &value_length)) return FALSE;
  *buffer = const_cast<char*>(value);
  *length = value_length + 1;
  return TRUE;
}

}  // namespace win

namespace qor_platform {

bool AddVersionStrings(win::HMODULE module, const VersionString* strings, size_t count,
                       win::WORD language, win::WORD code_page) {
  // A count of 0 may come with null strings and registers a block without entries. All pointers
  // are checked before EncodeBlock, which calls strlen on them.
  if (count && !strings) return false;
  for (size_t i = 0; i < count; ++i)
    if (!strings[i].name || !strings[i].value) return false;
  return AddResource(module, win::RT_VERSION(), win::MAKEINTRESOURCE(win::VS_VERSION_INFO),
                     EncodeBlock(strings, count, language, code_page));
}

// Takes a bare name, with no path or translation to match. The last error tells the cases apart:
// ModuleBlock reports a module without a block, the code below a block without that name.
bool GetModuleVersionString(win::HMODULE module, std::string_view name, std::string* value) {
  std::string bytes;
  if (!ModuleBlock(module, &bytes)) return false;
  Block block;
  const char* text;
  uint32_t length;
  if (!OpenBlock(bytes.data(), &block) || !FindString(block, name, &text, &length)) {
    win::SetLastError(win::ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // text points into the local bytes, so it is copied here, without the zero. A null value only
  // asks whether the name exists.
  if (value) value->assign(text, length);
  return true;
}

}  // namespace qor_platform

// Searches over arrays, texts and sorted record arrays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/array.h"
#include "qor_base_export.h"

namespace qor_base {

// How BSearch answers for a key.
enum SEARCHFUNC {
  SEARCH_EXACT = 0,        // the record with the key, else -1
  SEARCH_NOT_BELOW = 1,    // the first record whose key is not below the key
  SEARCH_ABOVE = 2,        // the first record whose key is above the key
};

class QOR_BASE_API AlgorithmHelper {
 public:
  // The index of the last element equal to the value; -1 when none is.
  static int FindDWord(const std::vector<uint32_t>& array, uint32_t value);
  static int FindWord(const std::vector<uint16_t>& array, uint16_t value);
  static int FindStringInArray(const std::vector<std::string>& array, const std::string& text);
  static int FindDWord(const mfc::CDWordArray& array, win::DWORD value);
  static int FindWord(const mfc::CWordArray& array, win::WORD value);
  static int FindStringInArray(const mfc::CStringArray& array, const mfc::CString& text);
  // The first position at or after offset that holds the character (a
  // double-byte character's trail byte does not count); the length when none.
  static int FindCharOrEnd(const std::string& text, char c, int offset);
  // Records of record_size bytes, each starting with a signed 32-bit key,
  // keys ascending. A key above the last record's key gives -1.
  static int BSearch(const void* records, int count, int record_size, int32_t key, SEARCHFUNC type);
};

}  // namespace qor_base

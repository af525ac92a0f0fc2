// What the exported functions share: the text conventions and the lists.
#pragma once

#include <string>
#include <vector>

namespace qor_base {

enum class TextRule { kT1, kT2 };

// The text into the caller's buffer by convention T1 or T2; false without
// effect for a null size.
bool PutText(const std::string& text, char* buffer, int* size, TextRule rule);

// Walking a list of T items by address: null for null arguments, Next null
// at the end, Prev null at the first item.
template <typename T>
struct ListWalk {
  static void* Begin(void* list) { return list ? static_cast<std::vector<T>*>(list)->data() : nullptr; }
  static void* End(void* list) {
    if (!list) return nullptr;
    auto* items = static_cast<std::vector<T>*>(list);
    return items->data() + items->size();
  }
  static void* Next(void* list, void* item) {
    if (!list || !item) return nullptr;
    T* next = static_cast<T*>(item) + 1;
    return next == End(list) ? nullptr : next;
  }
  static void* Prev(void* list, void* item) {
    if (!list || !item || item == Begin(list)) return nullptr;
    return static_cast<T*>(item) - 1;
  }
  static void Release(void* list) { delete static_cast<std::vector<T>*>(list); }
};

// T3: an item's name, which every item begins with.
bool PutItemName(const std::string* name, char* buffer, int* size);

}  // namespace qor_base

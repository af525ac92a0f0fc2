#include <cstdlib>
#include <ctime>

#include "base/text/text.h"

namespace qor_base {

std::string getRandomStr(int count) {
  // '_' stands at both ends, so it is drawn twice as often as the others.
  static const char kAlphabet[] = "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  static_assert(sizeof kAlphabet == 65, "64 characters");
  std::string out = "qor";
  std::srand(unsigned(std::time(nullptr)));
  for (int i = 0; i < count; ++i) out += kAlphabet[std::rand() % 64];
  return out;
}

}  // namespace qor_base

/*
 * Builds the code page 936 tables for both directions on first use. The constructor decodes the
 * two-byte codes through iconv, overwrites the private-use entries, and only then inverts the
 * result into the encode table, to which it adds the one-byte forms. That order matters, since
 * each step builds on or overrides the one before.
 */
#include "platform/text/gbk_table_internal.h"

#include <iconv.h>

#include <cstdio>
#include <memory>

namespace qor_platform {
namespace gbk {
namespace {

// 126 lead bytes times 191 trails; the slot for trail 0x7F exists but stays 0, which keeps the
// index a plain product.
constexpr int kPairs = (0xFE - 0x81 + 1) * kTrails;

// D6 D0 gives 85 * 191 + 144 = 16379.
int PairIndex(unsigned char lead, unsigned char trail) {
  return (lead - 0x81) * kTrails + (trail - 0x40);
}

// Newer GB18030 editions (glibc follows them) gave these codes real
// characters, some outside the BMP; code page 936 keeps them in private use.
struct PrivateUse {
  uint16_t code;
  char16_t c;
};
constexpr PrivateUse kPrivateUse[] = {
    {0xA6D9, 0xE78D}, {0xA6DA, 0xE78E}, {0xA6DB, 0xE78F}, {0xA6DC, 0xE790}, {0xA6DD, 0xE791},
    {0xA6DE, 0xE792}, {0xA6DF, 0xE793}, {0xA6EC, 0xE794}, {0xA6ED, 0xE795}, {0xA6F3, 0xE796},
    {0xA8BC, 0xE7C7}, {0xFE51, 0xE816}, {0xFE52, 0xE817}, {0xFE53, 0xE818}, {0xFE59, 0xE81E},
    {0xFE61, 0xE826}, {0xFE66, 0xE82B}, {0xFE67, 0xE82C}, {0xFE6C, 0xE831}, {0xFE6D, 0xE832},
    {0xFE76, 0xE83B}, {0xFE7E, 0xE843}, {0xFE90, 0xE854}, {0xFE91, 0xE855}, {0xFEA0, 0xE864},
};

struct Table {
  char16_t decode[kPairs] = {};
  uint16_t encode[0x10000] = {};
  Table();
};

Table::Table() {
  iconv_t cd = iconv_open("UTF-16LE", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fputs("qor_platform: iconv has no GB18030; code page 936 text becomes '?'\n", stderr);
  } else {
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        unsigned char out[8];
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        size_t il = sizeof in, ol = sizeof out;
        // Returns the converter to its initial state, so a pair that failed leaves nothing behind
        // for the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Two output bytes mean exactly one UTF-16 unit; a surrogate pair would need four.
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || sizeof out - ol != 2)
          continue;  // no character, or one outside the BMP: fixed below when 936 has it
        decode[PairIndex(lead, trail)] = static_cast<char16_t>(out[0] | out[1] << 8);
      }
    }
    iconv_close(cd);
  }
  for (const PrivateUse& p : kPrivateUse) decode[PairIndex(p.code >> 8, p.code & 0xFF)] = p.c;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      char16_t c = decode[PairIndex(lead, trail)];
      // When several codes decode to the same character, the first and so the lowest is the one
      // written back.
      if (c && !encode[c]) encode[c] = static_cast<uint16_t>(lead << 8 | trail);
    }
  }
  // Starts at 1 because U+0000 already has the value 0.
  for (int c = 1; c < 0x80; ++c) encode[c] = static_cast<uint16_t>(c);
  encode[0x20AC] = 0x80;  // the euro sign's one-byte form wins over its two-byte one
}

const Table& TheTable() {
  // The initialisation of a local static runs once even if several threads arrive together; the
  // tables then live until the program exits.
  static const std::unique_ptr<Table> table(new Table);
  return *table;
}

}  // namespace

const char16_t* DecodeTable() { return TheTable().decode; }

const uint16_t* EncodeTable() { return TheTable().encode; }

}  // namespace gbk
}  // namespace qor_platform

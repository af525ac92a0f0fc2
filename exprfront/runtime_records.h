// Records shared by the translator and the formula runtime: the catalogue
// record of a built-in, the data block of generated code, and the output and
// drawing descriptions. Both sides declare the same C prototypes from the
// catalogue record, so its layout and codes are the runtime's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The data block of generated code; the generated script declares the same
// layout through the FFI. A count of -1 marks a scalar block with one slot.
struct MemBlock {
  int32_t type;   // 0 double, 1 text, 2 signed 64-bit integer
  int32_t count;  // slots, or -1 for a scalar block
  double data[1];
};

namespace exprfront {

// Parameter type codes of a catalogue record, with their C types.
enum ParamType : int32_t {
  kParamInt = 0,         // int
  kParamDouble = 1,      // double
  kParamText = 2,        // const char *
  kParamBlock = 3,       // MemBlock *
  kParamConstBlock = 4,  // const MemBlock *
};

// Result kinds: what the built-in returns, and so which token its name is.
enum ResultKind : int32_t {
  kResultNone = 0,    // a procedure
  kResultDouble = 1,  // double
  kResultText = 2,    // a string function
  kResultBlock = 3,   // MemBlock*
};

// Call-flag bits: leading and trailing arguments and how the result is kept.
constexpr uint32_t kCallKeepTemp = 0x01;    // result kept in "tmp_" + name
constexpr uint32_t kCallEnv = 0x02;         // void *env first
constexpr uint32_t kCallCurrent = 0x04;     // int current next
constexpr uint32_t kCallResult = 0x08;      // MemBlock *input: the result block
constexpr uint32_t kCallNewBlock = 0x10;    // returns a block the caller frees
constexpr uint32_t kCallDrawKey = 0x20;     // trailing int drawkey
constexpr uint32_t kCallArgCount = 0x40;    // trailing int pnum
constexpr uint32_t kCallRuntime = 0x10000000;  // operators and memory helpers

struct APIParam {
  std::string name;
  int32_t type = kParamInt;
  std::string description;
};

// A data field that a built-in reads.
struct APIDependency {
  int32_t group = 0;
  std::string field;
};

// Appends the C declaration of the built-in `name` to `out`.
using PrototypeWriter = void (*)(const std::string& name, std::string& out);

// The catalogue record of one built-in. The runtime keeps one static record
// per built-in; lookups compare `name` byte for byte.
struct APIInfo {
  std::string name;
  int32_t result_type = kResultBlock;
  std::vector<APIParam> params;
  uint32_t flags = 0;
  std::string library;
  std::string description;
  int32_t min_args = -1;
  int32_t max_args = -1;
  // Read by the translator only to know whether the built-in needs market data.
  std::vector<APIDependency> dependencies;
  PrototypeWriter prototype_writer = nullptr;
};

}  // namespace exprfront

// One output line of a formula, written by the translator (texts in GBK) and
// completed by the runtime.
struct OutputInfo {
  char name[16];       // the output's variable name, zero-terminated
  char title[16];      // the display name, zero-terminated
  int32_t color;       // 0x00BBGGRR, -1 when none
  int32_t valueType;   // the line-type modifier, 1 when none
  int32_t linethick;   // -1 when none
  int32_t precis;      // -1 when none
  int32_t align;       // 0 when none
  int32_t attrib;      // the value-hiding modifier, 0 when none
  int32_t move;        // 0 when none
  int32_t layer;       // -1 when none
  int32_t varpos;      // filled by the runtime
  int32_t attribex;    // filled by the runtime
  int32_t offset;      // filled by the runtime
  MemBlock* block;     // the output's values, owned by the runtime
};

struct DrawPoint {
  int32_t pos;
  double value;
  int32_t data;
};

// One drawing call of a formula, keyed by its draw key. The first eight words
// are what a script registers; the drawing built-ins fill the rest.
struct _DrawInfo {
  int32_t type;       // 0 from the translator
  int32_t width;      // 0 from the translator
  int32_t attrib;     // 0 from the translator
  int32_t lastcalc;   // -1 from the translator
  int32_t color;      // the output statement's colour, -1 when none
  int32_t linetype;   // the output statement's line type
  int32_t linestyle;  // the output statement's value-hiding modifier
  int32_t placement;  // 0
  std::vector<std::string> texts;
  std::vector<DrawPoint> points;
};

// Both sides read these records by their layout.
static_assert(offsetof(MemBlock, data) == 8, "MemBlock header is two 32-bit words");
static_assert(offsetof(OutputInfo, color) == 32 && offsetof(OutputInfo, offset) == 72 &&
                  offsetof(OutputInfo, block) == 80,
              "OutputInfo layout");
static_assert(offsetof(_DrawInfo, placement) == 28 && offsetof(_DrawInfo, texts) == 32,
              "the first eight words of _DrawInfo are what a script registers");

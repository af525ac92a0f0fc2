// The records of the indicator catalogue: an indicator's description with
// its parameters, output lines, data identifiers and calculation units; the
// calculation outputs and user-named outputs of calculation units; saved
// chart templates; groups of frequently used indicators. All texts are GBK.
// Plain data owned by value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace qor_chart {

struct IndiceParam {
  std::string name;
  float value = 0;  // shown in titles
  // The further two numbers the indicator source gives, carried unchanged.
  float extra1 = 0;
  float extra2 = 0;
};

// One output line.
struct IndiceOutput {
  uint8_t lineType = 0;
  uint8_t move = 0;  // the answer's "move" when the centre lists the outputs
  int16_t displayType = 0;
  gdi::COLORREF color = 0;  // 0x00BBGGRR
  std::string name;
  std::string calcName;  // upper case
  // The answer's "varpos" and "attribex" when the centre lists the outputs.
  int16_t varPos = 0;
  int16_t attribEx = 0;
  int32_t reserved = 0;
};

struct IndiceDesc {
  int32_t attrib = 0;  // from the calculation centre; 0 from configuration
  int32_t type = 4;    // the calculation centre's indicator type; 4 when made empty
  std::vector<IndiceParam> params;
  std::vector<IndiceOutput> outputs;
  std::vector<float> extraData;        // from the calculation centre
  std::vector<int32_t> dids;           // each once, in order of first appearance
  std::vector<std::string> calcUnits;  // upper case, each once
  std::vector<int32_t> dataTypes;
};

struct CalcOutput {
  std::string calcName;
  int32_t calcType = 0;
  std::string scriptPath;
  std::string scriptName;
};

struct UserOutput {
  std::string calcName;  // upper case
  std::string scriptPath;
  std::string scriptName;
  std::string indiExp;
  std::vector<std::string> reqs;
  std::vector<std::string> hisReqs;
};

struct TemplateDesc {
  std::string name;
  std::string type;
  std::vector<std::string> tptFiles;
  std::vector<std::string> tpmFiles;
};

struct FreqIndiGroup {
  std::string name;
  std::string type;
  std::vector<std::string> indis;
};

}  // namespace qor_chart

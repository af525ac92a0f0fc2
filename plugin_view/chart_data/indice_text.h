// The texts of the indicator catalogue, as configuration files and the
// calculation centre write them: lists split on ";", the "key=value;" export
// text of an output line, colour texts and the centre's parameter text.
// Outside input: every reader is bounded by its text and never fails; bad
// parts read as the rules below say (numbers 0, identifiers -1, absent keys
// empty, colours 0). Searches are GBK-aware. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "plugin_view/chart_data/indice_records.h"

namespace qor_chart {

// Splits on ";": an item ends at the next ";" found past position 0, the
// rest of the text is the last item. So "" gives one empty item, "x;y;"
// gives x, y and an empty item, and a text that begins with ";" is one item.
std::vector<std::string> SplitIndiceList(std::string_view text);

// A configuration number: the decimal number at the start of the text (after
// blanks), saturated to 32 bits; 0 for an empty or non-numeric text.
int32_t ConfigNumber(std::string_view text);

// The value of `key` ("name=") in an export text: from its first occurrence
// to the next ";" or the end; empty when the key is absent.
std::string ExportValue(std::string_view text, std::string_view key);

// With "0x" or "0X" anywhere in the text, the low 24 bits of the hexadecimal
// number at its start; otherwise 0.
gdi::COLORREF ParseColorText(std::string_view text);

// Adds the output line of one export text to the description: its data
// identifiers ("did=", read only when a ";" follows the list; an item that is
// no number is -1) unless already there, and an output from "name=",
// "calcname=" (upper-cased), "color=", "linetype=" and "displaytype=".
void AddExportText(std::string_view text, IndiceDesc& desc);

// The parameters of the centre's text, each "name,value,extra1,extra2;"
// (written with "%s,%f,%f,%f;"). Numbers the text lacks stay 0; parameters
// with an empty name are dropped; reading stops at a name of 80 bytes or
// more and at a number that is not one.
std::vector<IndiceParam> ParseIndiceParams(std::string_view text);

}  // namespace qor_chart

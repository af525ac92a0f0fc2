// Recognisers of the words that name colours, entry points, line types and
// catalogue functions; each takes the word in upper case.
#pragma once

#include <string>

#include "exprfront/api_query.h"

namespace exprfront {

// "COLOR" and a colour name or six hexadecimal digits; `value` is 0x00BBGGRR.
bool ParseColorWord(const std::string& word, int& value);
// THIS or NEXT, then MID, OPEN, HIGH, LOW or CLOSE.
bool ParseEnterPosWord(const std::string& word, int& value);
// STICK .. DASHLINE, with the codes 2 .. 12.
bool ParseLineTypeWord(const std::string& word, int& value);
// The catalogue record of `word` and its token; false without a usable one.
bool LookupCatalogueWord(IAPIQuery* query, const std::string& word, const APIInfo*& record, int& token);
// The token of a catalogue record's result kind, 0 for an unknown kind.
int TokenOfKind(int kind);

}  // namespace exprfront

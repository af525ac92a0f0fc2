// The ".mox" reader (docs/formats/mox-catalogue.md): the pairs of a
// catalogue's bytes, each key and text cut at its first zero byte, a later
// pair of a key replacing the earlier. A short file or a wrong header gives
// nothing; damage ends the reading and keeps the pairs before it. Never
// reads past the bytes it is given.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qor_skin {

using MoxCatalogue = std::map<std::string, std::string>;

// Adds the pairs to *out; false when the bytes are no catalogue at all
// (shorter than 10 bytes or without the header).
bool ReadMoxBytes(std::string_view bytes, MoxCatalogue* out);

}  // namespace qor_skin

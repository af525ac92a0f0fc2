// The built-in AES key and default vector that both sides of the plug-in
// module handshake share. Not secrets: the handshake only recognises its peer.
#pragma once

namespace qor_base {
namespace aes_key {

constexpr unsigned char kKey[16] = {0x5A, 0x3C, 0x91, 0x0E, 0xD7, 0x42, 0xB8, 0x6F,
                                    0x13, 0xA5, 0x7E, 0xC4, 0x29, 0xF0, 0x8B, 0x66};
constexpr char kDefaultVector[17] = "QorPanelHostIV01";

}  // namespace aes_key
}  // namespace qor_base

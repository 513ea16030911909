/*
 * Checks a player's key and name before they go to the board. The key must be 32 to 128 ASCII
 * letters, digits, underscores or hyphens. The name is decoded from UTF-8 by hand, refusing
 * malformed or overlong sequences, surrogates and control characters, and its length is counted in
 * code points.
 */
#include "game/board_player.h"

#include <cstdint>

bool IsPlayerKey(std::string_view key) {
    if (key.size() < 32 || key.size() > 128) return false;
    for (char c : key) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool IsPlayerName(std::string_view name) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // The lead byte gives the sequence length; a stray continuation byte, or a byte from 0xF8
        // up, gives 0 and refuses the name.
        const std::size_t length = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        if (length == 0 || i + length > name.size()) return false;
        // The mask keeps the lead byte's payload bits: for length 2, 0x7f >> 2 = 0x1f, five bits.
        uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = code << 6 | (next & 0x3f);
        }
        // Each length has a smallest code it may carry: C0 80 decodes to 0, below 0x80, so this
        // overlong form is refused.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        if (code < 0x20 || (code >= 0x7f && code < 0xa0) || code == 0x2028 || code == 0x2029) return false;
        i += length;
        ++characters;
    }
    // Counting code points rather than bytes lets 16 three-byte characters (48 bytes) pass.
    return characters >= 1 && characters <= 16;
}

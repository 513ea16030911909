// Who sends a round to the world score board: the key and the name the board takes. The game checks
// them before it sends, and the board on receipt, by these same rules.
#pragma once

#include <string_view>

// A player's key: 32 to 128 characters of [0-9A-Za-z_-] (128 random bits or more as hex).
bool IsPlayerKey(std::string_view key);
// A name: 1 to 16 characters of UTF-8, none of them a control character.
bool IsPlayerName(std::string_view name);

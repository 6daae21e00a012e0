#pragma once

// SDL's keys, modifiers and buttons as the player's input events number them.

#include <SDL.h>

#include <cstdint>

namespace tavri::platform {

// ShiftState bits of SDL's modifier state and of its mouse button mask.
uint8_t ModifierBits(Uint16 mod);
uint8_t ButtonBits(Uint32 mask);
// The VirtualKey of a key, or 0 for a key the player has no use for.
int VirtualKeyOf(const SDL_Keysym& keysym);

}  // namespace tavri::platform

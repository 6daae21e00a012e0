/*
 * Translates SDL's keyboard and mouse state into the player's own numbering. Modifier and button
 * masks become ShiftState bits, and a key becomes a VirtualKey code, or 0 if it has none. Each
 * function is a pure mapping with no shared state, so callers may use them in any order.
 */
#include "SdlInput.h"

#include "platform/Display.h"

namespace tavri::platform {

// KMOD_SHIFT, KMOD_ALT and KMOD_CTRL each cover the left and right keys, so either side sets the
// bit. For example, KMOD_LCTRL | KMOD_RSHIFT gives SsShift | SsCtrl, and other modifiers such as
// Caps Lock are dropped.
uint8_t ModifierBits(Uint16 mod) {
    uint8_t bits = 0;
    if ((mod & KMOD_SHIFT) != 0) {
        bits |= SsShift;
    }
    if ((mod & KMOD_ALT) != 0) {
        bits |= SsAlt;
    }
    if ((mod & KMOD_CTRL) != 0) {
        bits |= SsCtrl;
    }
    return bits;
}

// Only the left, right and middle buttons are kept, so a mask holding only the extra buttons
// yields 0.
uint8_t ButtonBits(Uint32 mask) {
    uint8_t bits = 0;
    if ((mask & SDL_BUTTON_LMASK) != 0) {
        bits |= SsLeft;
    }
    if ((mask & SDL_BUTTON_RMASK) != 0) {
        bits |= SsRight;
    }
    if ((mask & SDL_BUTTON_MMASK) != 0) {
        bits |= SsMiddle;
    }
    return bits;
}

// Letters follow the layout (as the original platform's key codes do), but a layout without
// Latin letters falls back to the physical key so that shortcuts still work. Digits are the
// physical top row for the same reason: on some layouts they need Shift to type.
int VirtualKeyOf(const SDL_Keysym& keysym) {
    SDL_Keycode sym = keysym.sym;
    SDL_Scancode code = keysym.scancode;
    // For example, a key whose sym is SDLK_c gives 'A' + 2 = 'C'. A sym outside a..z falls to the
    // scancode test below.
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return 'A' + static_cast<int>(sym - SDLK_a);
    }
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        return 'A' + static_cast<int>(code - SDL_SCANCODE_A);
    }
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
        return '1' + static_cast<int>(code - SDL_SCANCODE_1);
    }
    // SDL numbers SDL_SCANCODE_0 after SDL_SCANCODE_9, so it cannot join the range above.
    if (code == SDL_SCANCODE_0) {
        return '0';
    }
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
        return VkF1 + static_cast<int>(code - SDL_SCANCODE_F1);
    }
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
        return 0x61 + static_cast<int>(code - SDL_SCANCODE_KP_1);  // numeric pad 1..9
    }
    // Plus and minus are matched by layout symbol, so whichever key types = or + counts as plus.
    // Keypad keys carry their own symbols and reach the scancode switch instead.
    switch (sym) {
        case SDLK_PLUS:
        case SDLK_EQUALS:
            return VkOemPlus;
        case SDLK_MINUS:
            return VkOemMinus;
        default:
            break;
    }
    switch (code) {
        case SDL_SCANCODE_KP_PLUS:
            return VkAdd;
        case SDL_SCANCODE_KP_MINUS:
            return VkSubtract;
        // Keypad 0 follows keypad 9 in SDL's numbering, so it is handled here, one below the value
        // keypad 1 gets; keypad 0..9 stay consecutive.
        case SDL_SCANCODE_KP_0:
            return 0x60;
        case SDL_SCANCODE_LEFT:
            return VkLeft;
        case SDL_SCANCODE_RIGHT:
            return VkRight;
        case SDL_SCANCODE_UP:
            return VkUp;
        case SDL_SCANCODE_DOWN:
            return VkDown;
        case SDL_SCANCODE_HOME:
            return VkHome;
        case SDL_SCANCODE_END:
            return VkEnd;
        case SDL_SCANCODE_PAGEUP:
            return VkPrior;
        case SDL_SCANCODE_PAGEDOWN:
            return VkNext;
        case SDL_SCANCODE_INSERT:
            return VkInsert;
        case SDL_SCANCODE_DELETE:
            return VkDelete;
        case SDL_SCANCODE_BACKSPACE:
            return VkBack;
        case SDL_SCANCODE_TAB:
            return VkTab;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER:
            return VkReturn;
        case SDL_SCANCODE_ESCAPE:
            return VkEscape;
        case SDL_SCANCODE_SPACE:
            return VkSpace;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return VkShift;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return VkControl;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return VkMenu;
        default:
            return 0;
    }
}

}  // namespace tavri::platform

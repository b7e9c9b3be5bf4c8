/*
 * Tests DikFromScancode, which turns an SDL scancode into a key code, with 0 meaning none, against
 * the key names that GetKeyName gives. One test sweeps every scancode and every named code to show
 * that exactly the named keys outside WITHOUT_COUNTERPART are reached, plus UNNAMED_KEYS. The
 * other pins keys that sit in similar places or share a look, and checks out-of-range input.
 */
#include "Platform/Input/KeyboardMap.h"

#include <set>
#include <string>

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "Input/KeyNames.h"

namespace {

// Named keys that no keyboard SDL knows has: they never go down.
const std::set<std::string> WITHOUT_COUNTERPART = {"@", ":", "_", "Ax", "Unlabeled"};
// Keys without a name that still go down: ISO "<>", the two Windows keys and the menu key.
const std::set<int> UNNAMED_KEYS = {0x56, 0xDB, 0xDC, 0xDD};

}

// The first loop gathers every code that any scancode reaches and checks that each has a name
// unless it is listed as unnamed.
TEST(KeyboardMap, EveryNamedKeyWithACounterpartMapsAndNothingElseDoes) {
    std::set<int> mapped;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const int code = DikFromScancode(scancode);
        if (code == 0)
            continue;
        SCOPED_TRACE(scancode);
        if (UNNAMED_KEYS.count(code) == 0) {
            EXPECT_STRNE(GetKeyName(code), UNDEFINED_KEY_NAME) << "scancode maps to an unnamed code";
        }
        mapped.insert(code);
    }
    for (int code : UNNAMED_KEYS)
        EXPECT_EQ(mapped.count(code), 1u) << code;
    // Code 0 is skipped because it means no key. A named code must be reached exactly when its
    // name is not in WITHOUT_COUNTERPART, and this is checked in both directions.
    for (int code = 1; code < KEY_NAME_COUNT; ++code) {
        const std::string name = GetKeyName(code);
        if (name == UNDEFINED_KEY_NAME)
            continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(mapped.count(code) == 1, WITHOUT_COUNTERPART.count(name) == 0);
    }
}

TEST(KeyboardMap, PositionsThatLookAlikeStayApart) {
    const struct {
        SDL_Scancode scancode;
        const char* name;
    } cases[] = {
        {SDL_SCANCODE_RETURN, "Enter"},        {SDL_SCANCODE_KP_ENTER, "NumPad Enter"},
        {SDL_SCANCODE_LCTRL, "LCtrl"},         {SDL_SCANCODE_RCTRL, "RCtrl"},
        {SDL_SCANCODE_KP_8, "NumPad 8"},       {SDL_SCANCODE_UP, "Up"},
        {SDL_SCANCODE_KP_DIVIDE, "Numpad /"},  {SDL_SCANCODE_SLASH, "/"},
        {SDL_SCANCODE_KP_MULTIPLY, "*"},       {SDL_SCANCODE_KP_EQUALS, "Numpad ="},
        {SDL_SCANCODE_NONUSHASH, "\\"},        {SDL_SCANCODE_PRINTSCREEN, "SysRq"},
        {SDL_SCANCODE_0, "0"},                 {SDL_SCANCODE_F13, "F13"},
    };
    // Each pair must keep its own name; for example, main Enter and keypad Enter must not share a
    // code.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(GetKeyName(DikFromScancode(c.scancode)), c.name);
    }
    const struct {
        SDL_Scancode scancode;
        int code;
    } unnamed[] = {
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_LGUI, 0xDB},
        {SDL_SCANCODE_RGUI, 0xDC},           {SDL_SCANCODE_APPLICATION, 0xDD},
        {SDL_SCANCODE_MUTE, 0},   // no key code
    };
    for (const auto& c : unnamed) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DikFromScancode(c.scancode), c.code);
    }
    // One step past each end of the scancode range gives 0.
    EXPECT_EQ(DikFromScancode(-1), 0);
    EXPECT_EQ(DikFromScancode(SDL_NUM_SCANCODES), 0);
}

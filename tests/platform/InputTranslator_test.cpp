/*
 * Checks that InputTranslator turns SDL events into window messages. Keys become key-down and
 * key-up messages with virtual key codes and packed lParam bits, and text becomes UTF-16 character
 * messages. Pointer and wheel events become button, move and wheel messages, window events become
 * close, position, size and activation messages, and posted user events carry their record
 * through. Each test gets a fresh fixture whose Feed runs one event through Translate and copies
 * the output queue. Several tests depend on state kept between calls: held keys, capture,
 * activation, the minimised flag and hover or leave arming. Those tests feed events in a fixed
 * order and drive Poll, TrackMouse and MsUntilDue with explicit millisecond times.
 */
#include "platform/window/InputTranslator.h"

#include "support/SdlEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using support::SdlButton;
using support::SdlKey;
using support::SdlMotion;
using support::SdlText;
using support::SdlWheel;
using support::SdlWindowEvent;

namespace {

// A translator for an active window of 1024 by 768 with the pointer inside.
class Translation : public ::testing::Test {
protected:
    // The origin (100, 50) plus the pointer at (10, 10) gives the screen position (110, 60) that
    // the wheel test expects. The active state makes clicks ordinary unless a test makes the
    // window inactive first.
    void SetUp() override {
        translator.SetClientSize(1024, 768);
        translator.SetWindowOrigin(100, 50);
        translator.SetPointer(10, 10, true);
        translator.SetActive(true);
    }

    // The now argument becomes the event time seen by Translate. The default 0 suits tests that do
    // not depend on timing. The queue is copied into a vector so tests can index it and compare
    // it.
    std::vector<WindowMessage> Feed(const SDL_Event& event, uint32_t now = 0) {
        InputTranslator::Queue out;
        translator.Translate(event, now, out);
        return {out.begin(), out.end()};
    }

    // Keeps the order of the messages, so a test can compare the whole sequence against a NameList
    // in one expectation.
    static std::vector<std::string> Names(const std::vector<WindowMessage>& messages) {
        std::vector<std::string> names;
        for (const WindowMessage& message : messages)
            names.push_back(MessageName(message.message));
        return names;
    }

    // Google Test builds a new fixture for each TEST_F, so every test starts from the SetUp state
    // with nothing held, armed or captured.
    InputTranslator translator;
};

using NameList = std::vector<std::string>;

// Describes one key-down input: the physical scancode, the layout symbol and the modifier mask. It
// also holds the expected message code, the virtual key expected in wParam, and whether the
// extended bit and Alt bit should be set in lParam.
struct KeyCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    uint32_t message;
    uint32_t virtualKey;
    bool extended;
    bool alt;
};

// The table sets the mapping rules. Letters follow the layout symbol: the Q scancode with symbol
// 'a' gives 'A'. Digits and punctuation follow the physical place: the 1 scancode with '&' gives
// '1', and the semicolon scancode with another symbol still gives kVkOem1. Without num lock,
// keypad 8 and keypad point give Up and Delete, but with the extended bit clear. Right Control,
// right Alt, keypad Enter and keypad divide set the extended bit. Alt gives a system key-down with
// the Alt bit, while Control plus right Alt gives a plain key-down without it.
TEST_F(Translation, Keys_GiveVirtualKeyCodesWithExtendedAndAltBits) {
    const KeyCase cases[] = {
        {"letter", SDL_SCANCODE_A, 'a', 0, kWmKeyDown, 'A', false, false},
        {"shifted letter", SDL_SCANCODE_Q, 'q', KMOD_LSHIFT, kWmKeyDown, 'Q', false, false},
        {"letter by layout", SDL_SCANCODE_Q, 'a', 0, kWmKeyDown, 'A', false, false},
        {"digit", SDL_SCANCODE_5, '5', 0, kWmKeyDown, '5', false, false},
        {"digit by place", SDL_SCANCODE_1, '&', 0, kWmKeyDown, '1', false, false},
        {"up", SDL_SCANCODE_UP, SDLK_UP, 0, kWmKeyDown, kVkUp, true, false},
        {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, kWmKeyDown, kVkDown, true, false},
        {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, kWmKeyDown, kVkLeft, true, false},
        {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, kWmKeyDown, kVkRight, true, false},
        {"insert", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, kWmKeyDown, kVkInsert, true, false},
        {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, kWmKeyDown, kVkDelete, true, false},
        {"home", SDL_SCANCODE_HOME, SDLK_HOME, 0, kWmKeyDown, kVkHome, true, false},
        {"end", SDL_SCANCODE_END, SDLK_END, 0, kWmKeyDown, kVkEnd, true, false},
        {"page up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, kWmKeyDown, kVkPrior, true, false},
        {"page down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, kWmKeyDown, kVkNext, true, false},
        {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, kWmKeyDown, kVkNumpad0, false, false},
        {"keypad 9", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM, kWmKeyDown, kVkNumpad0 + 9, false,
         false},
        {"keypad 8 without num lock", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, kWmKeyDown, kVkUp, false,
         false},
        {"keypad point without num lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, kWmKeyDown,
         kVkDelete, false, false},
        {"keypad point", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, kWmKeyDown, kVkDecimal,
         false, false},
        {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, kWmKeyDown, kVkReturn,
         true, false},
        {"keypad divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NUM, kWmKeyDown, kVkDivide,
         true, false},
        {"keypad multiply", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, KMOD_NUM, kWmKeyDown,
         kVkMultiply, false, false},
        {"keypad minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0, kWmKeyDown, kVkSubtract, false,
         false},
        {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, kWmKeyDown, kVkAdd, false, false},
        {"semicolon", SDL_SCANCODE_SEMICOLON, ';', 0, kWmKeyDown, kVkOem1, false, false},
        {"equals", SDL_SCANCODE_EQUALS, '=', 0, kWmKeyDown, kVkOemPlus, false, false},
        {"comma", SDL_SCANCODE_COMMA, ',', 0, kWmKeyDown, kVkOemComma, false, false},
        {"minus", SDL_SCANCODE_MINUS, '-', 0, kWmKeyDown, kVkOemMinus, false, false},
        {"period", SDL_SCANCODE_PERIOD, '.', 0, kWmKeyDown, kVkOemPeriod, false, false},
        {"slash", SDL_SCANCODE_SLASH, '/', 0, kWmKeyDown, kVkOem2, false, false},
        {"grave", SDL_SCANCODE_GRAVE, '`', 0, kWmKeyDown, kVkOem3, false, false},
        {"left bracket", SDL_SCANCODE_LEFTBRACKET, '[', 0, kWmKeyDown, kVkOem4, false, false},
        {"backslash", SDL_SCANCODE_BACKSLASH, '\\', 0, kWmKeyDown, kVkOem5, false, false},
        {"right bracket", SDL_SCANCODE_RIGHTBRACKET, ']', 0, kWmKeyDown, kVkOem6, false, false},
        {"apostrophe", SDL_SCANCODE_APOSTROPHE, '\'', 0, kWmKeyDown, kVkOem7, false, false},
        {"punctuation by place", SDL_SCANCODE_SEMICOLON, 0xF6, 0, kWmKeyDown, kVkOem1, false,
         false},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, kWmKeyDown, kVkF1, false, false},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, kWmKeyDown, kVkF1 + 11, false, false},
        {"F10 is a system key", SDL_SCANCODE_F10, SDLK_F10, 0, kWmSysKeyDown, kVkF1 + 9, false,
         false},
        {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, kWmKeyDown, kVkEscape, false, false},
        {"left shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, kWmKeyDown, kVkShift, false,
         false},
        {"left control", SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, kWmKeyDown, kVkControl, false,
         false},
        {"right control", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, kWmKeyDown, kVkControl, true,
         false},
        {"left alt", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, kWmSysKeyDown, kVkMenu, false, true},
        {"right alt", SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, kWmSysKeyDown, kVkMenu, true, true},
        {"alt+letter", SDL_SCANCODE_A, 'a', KMOD_LALT, kWmSysKeyDown, 'A', false, true},
        {"alt+left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT, kWmSysKeyDown, kVkLeft, true, true},
        {"control+alt+letter", SDL_SCANCODE_E, 'e', KMOD_LCTRL | KMOD_RALT, kWmKeyDown, 'E', false,
         false},
    };
    // No key-up is fed between cases, so each case passes its own modifier mask. Only the first
    // message is checked, because some keys, such as Escape, also produce a character message
    // after the key-down.
    for (const KeyCase& c : cases) {
        std::vector<WindowMessage> out = Feed(SdlKey(true, c.scancode, c.sym, c.mod));
        ASSERT_FALSE(out.empty()) << c.name;
        const WindowMessage& key = out.front();
        EXPECT_EQ(key.message, c.message) << c.name;
        EXPECT_EQ(key.wParam, c.virtualKey) << c.name;
        // The Windows-style lParam layout is used: bits 0 to 15 hold the repeat count, and the
        // other checks look at single flag bits.
        uint32_t lParam = static_cast<uint32_t>(key.lParam);
        EXPECT_EQ((lParam & kKeyExtendedBit) != 0, c.extended) << c.name;
        EXPECT_EQ((lParam & kKeyAltBit) != 0, c.alt) << c.name;
        // Every first press reports a repeat count of exactly 1.
        EXPECT_EQ(lParam & 0xFFFF, 1u) << c.name << ": repeat count";
        // A fresh press has neither the previous-state bit nor the transition bit set; the next
        // test shows when each one appears.
        EXPECT_EQ(lParam & (kKeyPreviousBit | kKeyReleaseBit), 0u) << c.name;
    }
}

// The hardware scan code sits in bits 16 to 23 of lParam, whatever the virtual key is. For the A
// key, for example, (lParam >> 16) & 0xFF must equal 0x1E.
TEST_F(Translation, KeyMessages_CarryTheKeyboardScanCode) {
    struct {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        uint32_t scanCode;
    } cases[] = {{SDL_SCANCODE_A, 'a', 0x1E},
                 {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x01},
                 {SDL_SCANCODE_UP, SDLK_UP, 0x48},
                 {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0x1C}};
    for (const auto& c : cases) {
        std::vector<WindowMessage> out = Feed(SdlKey(true, c.scancode, c.sym));
        ASSERT_FALSE(out.empty());
        // The low 16 bits (repeat count) are shifted out first, then everything above bit 23 is
        // masked off.
        EXPECT_EQ((static_cast<uint32_t>(out[0].lParam) >> 16) & 0xFF, c.scanCode) << c.sym;
    }
}

TEST_F(Translation, KeyRepeatAndRelease_SetThePreviousStateAndTransitionBits) {
    // SdlKey's fifth argument marks the event as a repeat. A repeat sets only the previous-state
    // bit, because the key was already down.
    std::vector<WindowMessage> repeat = Feed(SdlKey(true, SDL_SCANCODE_B, 'b', 0, 1));
    ASSERT_EQ(repeat.size(), 1u);
    EXPECT_EQ(repeat[0].message, kWmKeyDown);
    EXPECT_EQ(static_cast<uint32_t>(repeat[0].lParam) & (kKeyPreviousBit | kKeyReleaseBit),
              kKeyPreviousBit);

    // A release sets both the previous-state bit and the transition bit. It keeps the same virtual
    // key in wParam as the press.
    std::vector<WindowMessage> release = Feed(SdlKey(false, SDL_SCANCODE_B, 'b'));
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(release[0].message, kWmKeyUp);
    EXPECT_EQ(release[0].wParam, static_cast<uintptr_t>('B'));
    EXPECT_EQ(static_cast<uint32_t>(release[0].lParam) & (kKeyPreviousBit | kKeyReleaseBit),
              kKeyPreviousBit | kKeyReleaseBit);

    // A held Backspace repeats its character too.
    std::vector<WindowMessage> backspace =
        Feed(SdlKey(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 1));
    // Backspace has no text event, so each repeat must also produce its own character message.
    EXPECT_EQ(Names(backspace), (NameList{"WM_KEYDOWN", "WM_CHAR"}));
}

// At release the modifier mask is already 0. The system key-up therefore has to come from the key
// itself being Alt.
TEST_F(Translation, AltRelease_IsASystemKeyUp) {
    Feed(SdlKey(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT));
    std::vector<WindowMessage> up = Feed(SdlKey(false, SDL_SCANCODE_LALT, SDLK_LALT, 0));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].message, kWmSysKeyUp);
    EXPECT_EQ(up[0].wParam, kVkMenu);
}

// A scancode with no virtual-key mapping produces nothing at all, not even a character message.
TEST_F(Translation, UnknownKey_MakesNoKeyMessage) {
    EXPECT_TRUE(Feed(SdlKey(true, SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY)).empty());
}

// Holds the expected message names, in order, and the wParam expected on the last message. That
// last message is either the character or, when no character is made, the key-down's virtual key.
struct CharacterCase {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    std::vector<std::string> names;
    uint32_t character; // of the last message
};

// Keys that produce no SDL text event make their character from the key itself. Enter gives 13,
// Backspace 8, Tab 9 and Escape 27. Control with a letter gives the letter's place in the
// alphabet: a gives 1, z gives 26. Control+[ gives 27, Control+Enter gives 10 and
// Control+Backspace gives 127. Control+Alt+letter, Control+digit and a plain letter make only the
// key-down, so the last wParam is the virtual key.
TEST_F(Translation, KeysWithoutText_GenerateTheirCharacters) {
    const CharacterCase cases[] = {
        {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, {"WM_KEYDOWN", "WM_CHAR"}, 13},
        {"keypad enter",
         SDL_SCANCODE_KP_ENTER,
         SDLK_KP_ENTER,
         KMOD_NUM,
         {"WM_KEYDOWN", "WM_CHAR"},
         13},
        {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, {"WM_KEYDOWN", "WM_CHAR"}, 8},
        {"tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, {"WM_KEYDOWN", "WM_CHAR"}, 9},
        {"shift+tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, {"WM_KEYDOWN", "WM_CHAR"}, 9},
        {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, {"WM_KEYDOWN", "WM_CHAR"}, 27},
        {"control+a", SDL_SCANCODE_A, 'a', KMOD_LCTRL, {"WM_KEYDOWN", "WM_CHAR"}, 1},
        {"control+shift+z",
         SDL_SCANCODE_Z,
         'z',
         KMOD_RCTRL | KMOD_LSHIFT,
         {"WM_KEYDOWN", "WM_CHAR"},
         26},
        {"control+[", SDL_SCANCODE_LEFTBRACKET, '[', KMOD_LCTRL, {"WM_KEYDOWN", "WM_CHAR"}, 27},
        {"control+enter",
         SDL_SCANCODE_RETURN,
         SDLK_RETURN,
         KMOD_LCTRL,
         {"WM_KEYDOWN", "WM_CHAR"},
         10},
        {"control+backspace",
         SDL_SCANCODE_BACKSPACE,
         SDLK_BACKSPACE,
         KMOD_LCTRL,
         {"WM_KEYDOWN", "WM_CHAR"},
         127},
        {"alt+enter",
         SDL_SCANCODE_RETURN,
         SDLK_RETURN,
         KMOD_LALT,
         {"WM_SYSKEYDOWN", "WM_SYSCHAR"},
         13},
        {"control+alt+a", SDL_SCANCODE_A, 'a', KMOD_LCTRL | KMOD_LALT, {"WM_KEYDOWN"}, 'A'},
        {"control+1", SDL_SCANCODE_1, '1', KMOD_LCTRL, {"WM_KEYDOWN"}, '1'},
        {"plain letter (its text comes apart)", SDL_SCANCODE_A, 'a', 0, {"WM_KEYDOWN"}, 'A'},
    };
    // The name list is compared before the emptiness check, so a wrong sequence is still reported
    // when nothing came out. back() is read only after that check.
    for (const CharacterCase& c : cases) {
        std::vector<WindowMessage> out = Feed(SdlKey(true, c.scancode, c.sym, c.mod));
        EXPECT_EQ(Names(out), c.names) << c.name;
        ASSERT_FALSE(out.empty()) << c.name;
        EXPECT_EQ(out.back().wParam, c.character) << c.name;
    }
}

// UTF-8 text is decoded into UTF-16 units, one character message per unit. For U+1F600: 0x1F600 -
// 0x10000 = 0xF600. The high unit is 0xD800 + (0xF600 >> 10) = 0xD83D, and the low unit is 0xDC00
// + (0xF600 & 0x3FF) = 0xDE00. A bad lead byte, a truncated sequence and an encoded surrogate each
// become 0xFFFD. After a bad byte, decoding resumes at the next byte, as the 'a' after 0xFF shows.
TEST_F(Translation, Text_BecomesUtf16UnitsWithSurrogatePairs) {
    struct {
        const char* text;
        std::vector<uintptr_t> units;
    } cases[] = {
        {"a", {'a'}},
        {"Zz", {'Z', 'z'}},
        {"\xC3\xA9", {0xE9}},                   // é
        {"\xE2\x82\xAC", {0x20AC}},             // €
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}}, // U+1F600
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}}, // U+10FFFF
        {"\xFF"
         "a",
         {0xFFFD, 'a'}},            // not UTF-8
        {"\xC3", {0xFFFD}},         // cut short
        {"\xED\xA0\x80", {0xFFFD}}, // an encoded surrogate
    };
    // Every message produced from text must be a plain character message; none may be a key
    // message.
    for (const auto& c : cases) {
        std::vector<WindowMessage> out = Feed(SdlText(c.text));
        std::vector<uintptr_t> units;
        for (const WindowMessage& message : out) {
            EXPECT_EQ(message.message, kWmChar) << c.text;
            units.push_back(message.wParam);
        }
        EXPECT_EQ(units, c.units) << c.text;
    }
}

// The key-down must be fed before its text event, because the text is classed by the modifiers of
// the key that made it. Each section releases its keys so the next section starts with no
// modifiers held.
TEST_F(Translation, TextWithModifiers_FollowsTheKeyThatMadeIt) {
    // Control+key text is left out: the key already made its control character.
    Feed(SdlKey(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL));
    EXPECT_TRUE(Feed(SdlText("1")).empty());
    Feed(SdlKey(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0));

    // Alt+key text is a system character.
    Feed(SdlKey(true, SDL_SCANCODE_X, 'x', KMOD_LALT));
    EXPECT_EQ(Names(Feed(SdlText("x"))), (NameList{"WM_SYSCHAR"}));
    Feed(SdlKey(false, SDL_SCANCODE_X, 'x', KMOD_LALT));
    Feed(SdlKey(false, SDL_SCANCODE_LALT, SDLK_LALT, 0));

    // Control+Alt (AltGr) types characters.
    Feed(SdlKey(true, SDL_SCANCODE_Q, 'q', KMOD_LCTRL | KMOD_RALT));
    // Control together with right Alt counts as AltGr, so its text arrives as an ordinary
    // character message rather than being dropped or made a system character.
    std::vector<WindowMessage> at = Feed(SdlText("@"));
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].message, kWmChar);
    EXPECT_EQ(at[0].wParam, static_cast<uintptr_t>('@'));
}

// KeyState reports 0x8000 for a virtual key that is down and 0 otherwise. It is updated only by
// translated key-down and key-up events, so holding Shift leaves Control at 0.
TEST_F(Translation, KeyState_FollowsTheTranslatedKeys) {
    EXPECT_EQ(translator.KeyState(kVkShift), 0);
    Feed(SdlKey(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));
    EXPECT_EQ(translator.KeyState(kVkShift), 0x8000);
    EXPECT_EQ(translator.KeyState(kVkControl), 0);
    Feed(SdlKey(true, SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT));
    EXPECT_EQ(translator.KeyState(kVkInsert), 0x8000);
    Feed(SdlKey(false, SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT));
    Feed(SdlKey(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0));
    EXPECT_EQ(translator.KeyState(kVkShift), 0);
    EXPECT_EQ(translator.KeyState(kVkInsert), 0);
}

// One button event with the expected message. The state field is the MK flags of buttons still
// held afterwards, and extra names which X button changed.
struct ButtonCase {
    uint8_t button;
    bool down;
    uint32_t message;
    uint32_t state; // low half of wParam
    uint32_t extra; // high half of wParam
};

// Cases run in order, so each press is released before the next button is pressed. That is why
// every release expects a state of 0. Both press and release of an X button put kXButton1 or
// kXButton2 in the high word. The lParam carries the client position (300, 200).
TEST_F(Translation, MouseButtons_GiveButtonMessagesWithKeyState) {
    const ButtonCase cases[] = {
        {SDL_BUTTON_LEFT, true, kWmLButtonDown, kMkLButton, 0},
        {SDL_BUTTON_LEFT, false, kWmLButtonUp, 0, 0},
        {SDL_BUTTON_RIGHT, true, kWmRButtonDown, kMkRButton, 0},
        {SDL_BUTTON_RIGHT, false, kWmRButtonUp, 0, 0},
        {SDL_BUTTON_MIDDLE, true, kWmMButtonDown, kMkMButton, 0},
        {SDL_BUTTON_MIDDLE, false, kWmMButtonUp, 0, 0},
        {SDL_BUTTON_X1, true, kWmXButtonDown, kMkXButton1, kXButton1},
        {SDL_BUTTON_X1, false, kWmXButtonUp, 0, kXButton1},
        {SDL_BUTTON_X2, true, kWmXButtonDown, kMkXButton2, kXButton2},
        {SDL_BUTTON_X2, false, kWmXButtonUp, 0, kXButton2},
    };
    for (const ButtonCase& c : cases) {
        std::vector<WindowMessage> out = Feed(SdlButton(c.down, c.button, 300, 200));
        ASSERT_EQ(out.size(), 1u) << int(c.button);
        EXPECT_EQ(out[0].message, c.message) << int(c.button);
        EXPECT_EQ(LowWord(out[0].wParam), c.state) << int(c.button);
        EXPECT_EQ(HighWord(out[0].wParam), c.extra) << int(c.button);
        EXPECT_EQ(PointX(out[0].lParam), 300);
        EXPECT_EQ(PointY(out[0].lParam), 200);
    }
}

// The pointer as the input translated last left it: each press read alone,
// over the bars too (which make no message), in picture coordinates.
TEST_F(Translation, SeenPointer_FollowsEachPointerEventInPictureCoordinates) {
    // A press alone updates the seen pointer, with no motion event needed first.
    Feed(SdlButton(true, SDL_BUTTON_LEFT, 40, 50));
    EXPECT_EQ(translator.SeenPointerX(), 40);
    EXPECT_EQ(translator.SeenPointerY(), 50);
    Feed(SdlButton(false, SDL_BUTTON_LEFT, 40, 50));
    Feed(SdlMotion(200, 150));
    EXPECT_EQ(translator.SeenPointerX(), 200);
    EXPECT_EQ(translator.SeenPointerY(), 150);

    // A 640 x 480 picture in a 1280 x 768 area: scaled by 1.6 between two
    // bars; over the bar at the right the pointer still counts.
    translator.SetClientSize(1280, 768);
    translator.SetPictureSize(640, 480);
    const PictureFit fit = translator.Fit();
    ASSERT_GT(fit.Left(), 0);
    // Expected values come from fit.ToPicture itself, so the test does not depend on how the
    // translator rounds the scaling.
    int32_t x = 0, y = 0;
    fit.ToPicture(fit.Left() + 160, 80, x, y);
    Feed(SdlMotion(fit.Left() + 160, 80));
    EXPECT_EQ(translator.SeenPointerX(), x);
    EXPECT_EQ(translator.SeenPointerY(), y);
    // At x = 1275 the pointer is over the right bar. No move message is made, yet the seen pointer
    // takes the mapped x, which lies past the picture's 640 columns.
    EXPECT_TRUE(Feed(SdlMotion(1275, 80)).empty()) << "a move over the bar makes no message";
    fit.ToPicture(1275, 80, x, y);
    EXPECT_EQ(translator.SeenPointerX(), x);
    EXPECT_GT(translator.SeenPointerX(), 640);
    // SetPointer overwrites the seen pointer directly, with no event needed.
    translator.SetPointer(7, 9, true);
    EXPECT_EQ(translator.SeenPointerX(), 7);
    EXPECT_EQ(translator.SeenPointerY(), 9);
}

// Shift and right Control are held through translated key-downs before the click. Pointer messages
// take their modifier flags from that held-key state.
TEST_F(Translation, PointerMessages_CarryShiftControlAndHeldButtons) {
    Feed(SdlKey(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT));
    Feed(SdlKey(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_LSHIFT | KMOD_RCTRL));
    std::vector<WindowMessage> down = Feed(SdlButton(true, SDL_BUTTON_LEFT, 5, 6));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(LowWord(down[0].wParam), kMkLButton | kMkShift | kMkControl);
    // A move has no X-button half, so the whole wParam equals the combined flags rather than only
    // its low word.
    std::vector<WindowMessage> move = Feed(SdlMotion(7, 8));
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].message, kWmMouseMove);
    EXPECT_EQ(move[0].wParam, kMkLButton | kMkShift | kMkControl);
}

TEST_F(Translation, PointerPositions_AreSigned16BitHalves) {
    // Capture is set before moving to negative coordinates outside the client area, and the move
    // still yields one message.
    translator.SetCaptured(true);
    std::vector<WindowMessage> out = Feed(SdlMotion(-5, -32000));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(PointX(out[0].lParam), -5);
    EXPECT_EQ(PointY(out[0].lParam), -32000);
    // Each coordinate is packed as a 16-bit two's complement half. x = -5 becomes 0xFFFB in the
    // low half, and y = -32000 becomes 65536 - 32000 = 33536 = 0x8300 in the high half.
    EXPECT_EQ(static_cast<uint32_t>(out[0].lParam), 0x8300FFFBu);
}

// The wheel delta is the SDL amount times 120, negated when flipped. So 0.5 gives 60 and -2 gives
// -240. A value of 1000 would give 120000, which is clamped to 32767.
TEST_F(Translation, Wheel_GivesSignedDeltaInTheHighHalf) {
    struct {
        float y;
        bool flipped;
        int delta;
    } cases[] = {{1, false, 120}, {-1, false, -120}, {-2, false, -240},
                 {1, true, -120}, {0.5f, false, 60}, {1000, false, 32767}};
    for (const auto& c : cases) {
        std::vector<WindowMessage> out = Feed(SdlWheel(c.y, c.flipped));
        ASSERT_EQ(out.size(), 1u) << c.y;
        EXPECT_EQ(out[0].message, kWmMouseWheel);
        EXPECT_EQ(WheelDeltaOf(out[0].wParam), c.delta) << c.y << (c.flipped ? " flipped" : "");
        // Wheel messages carry the screen position.
        EXPECT_EQ(PointX(out[0].lParam), 110);
        EXPECT_EQ(PointY(out[0].lParam), 60);
    }
    // SdlWheel's third argument is a sideways amount. Sideways scrolling goes to the separate
    // horizontal-wheel message.
    std::vector<WindowMessage> sideways = Feed(SdlWheel(0, false, 1));
    EXPECT_EQ(Names(sideways), (NameList{"WM_MOUSEHWHEEL"}));
}

// A window event with its two data fields, plus the message names it must produce in order.
struct WindowCase {
    const char* name;
    SDL_WindowEventID id;
    int data1;
    int data2;
    std::vector<std::string> names;
};

// All cases run on one translator, so a repeated focus loss, minimise or restore yields nothing
// once the state has not changed. A leave with no tracking armed, and an enter, make no message.
// An expose makes no message either but leaves a paint pending, which is checked after the loop.
TEST_F(Translation, WindowEvents_BecomeWindowMessages) {
    const WindowCase cases[] = {
        {"close", SDL_WINDOWEVENT_CLOSE, 0, 0, {"WM_CLOSE"}},
        {"moved", SDL_WINDOWEVENT_MOVED, 40, 30, {"WM_WINDOWPOSCHANGED"}},
        {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, {"WM_ACTIVATEAPP"}},
        {"focus lost again", SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, {}},
        {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, {"WM_ACTIVATEAPP"}},
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, 0, 0, {"WM_WINDOWPOSCHANGED", "WM_SIZE"}},
        {"minimised again", SDL_WINDOWEVENT_MINIMIZED, 0, 0, {}},
        {"restored", SDL_WINDOWEVENT_RESTORED, 0, 0, {"WM_WINDOWPOSCHANGED", "WM_SIZE"}},
        {"restored again", SDL_WINDOWEVENT_RESTORED, 0, 0, {}},
        {"leave unarmed", SDL_WINDOWEVENT_LEAVE, 0, 0, {}},
        {"enter", SDL_WINDOWEVENT_ENTER, 0, 0, {}},
        {"exposed (paint comes from the queue)", SDL_WINDOWEVENT_EXPOSED, 0, 0, {}},
    };
    for (const WindowCase& c : cases)
        EXPECT_EQ(Names(Feed(SdlWindowEvent(c.id, c.data1, c.data2))), c.names) << c.name;
    EXPECT_TRUE(translator.PaintPending());

    // A quit event is not tied to a window, yet it is treated like a window close.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Names(Feed(quit)), (NameList{"WM_CLOSE"}));
}

TEST_F(Translation, MinimiseAndRestore_ParkTheWindowAndBringItBack) {
    // The move to (40, 30) is remembered, so that a later restore can put the window back there.
    Feed(SdlWindowEvent(SDL_WINDOWEVENT_MOVED, 40, 30));
    // On minimise, the position change reports the parked position and WM_SIZE carries
    // kSizeMinimized.
    std::vector<WindowMessage> minimised = Feed(SdlWindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    ASSERT_EQ(minimised.size(), 2u);
    EXPECT_EQ(minimised[0].position.x, InputTranslator::kParkedPosition);
    EXPECT_EQ(minimised[0].position.y, InputTranslator::kParkedPosition);
    EXPECT_EQ(minimised[1].wParam, kSizeMinimized);
    EXPECT_TRUE(translator.IsMinimized());

    // Restore reports the remembered position and the 1024 by 768 client size from SetUp. WM_SIZE
    // packs the width in the low half of lParam and the height in the high half.
    std::vector<WindowMessage> restored = Feed(SdlWindowEvent(SDL_WINDOWEVENT_RESTORED));
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[0].position.x, 40);
    EXPECT_EQ(restored[0].position.y, 30);
    EXPECT_EQ(restored[0].position.width, 1024);
    EXPECT_EQ(restored[0].position.height, 768);
    EXPECT_EQ(restored[1].wParam, kSizeRestored);
    EXPECT_EQ(LowWord(static_cast<uintptr_t>(restored[1].lParam)), 1024u);
    EXPECT_EQ(HighWord(static_cast<uintptr_t>(restored[1].lParam)), 768u);
}

TEST_F(Translation, ActivationMessages_SayWhetherTheProgramIsActive) {
    // The wParam of the activation message is 0 when focus is lost and 1 when it is gained.
    std::vector<WindowMessage> lost = Feed(SdlWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].wParam, 0u);
    std::vector<WindowMessage> gained = Feed(SdlWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    ASSERT_EQ(gained.size(), 1u);
    EXPECT_EQ(gained[0].wParam, 1u);
}

TEST_F(Translation, FocusLostWhileCaptured_ReportsTheCaptureGone) {
    // When focus is lost, capture is released first. The capture-changed message, with lParam 0,
    // comes before the activation message, and IsCaptured turns false.
    translator.SetCaptured(true);
    std::vector<WindowMessage> out = Feed(SdlWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(Names(out), (NameList{"WM_CAPTURECHANGED", "WM_ACTIVATEAPP"}));
    EXPECT_EQ(out[0].lParam, 0);
    EXPECT_FALSE(translator.IsCaptured());
}

TEST_F(Translation, EventsOfOtherWindows_ArePassedOver) {
    // Once a window id is set, key and window events with any other id are dropped without a
    // message.
    translator.SetWindowId(7);
    SDL_Event key = SdlKey(true, SDL_SCANCODE_A, 'a');
    key.key.windowID = 8;
    EXPECT_TRUE(Feed(key).empty());
    key.key.windowID = 7;
    EXPECT_EQ(Feed(key).size(), 1u);
    SDL_Event close = SdlWindowEvent(SDL_WINDOWEVENT_CLOSE);
    close.window.windowID = 8;
    EXPECT_TRUE(Feed(close).empty());
}

TEST_F(Translation, PostedEvents_CarryTheirRecord) {
    // Only events of the type registered here are read as posted messages. The user code becomes
    // the message, data1 becomes wParam, and the pointer bits of data2 become a signed lParam, so
    // -9 survives. The time comes from the now argument.
    translator.SetPostedEventType(SDL_USEREVENT + 3);
    SDL_Event posted{};
    posted.type = SDL_USEREVENT + 3;
    posted.user.code = kWmUser + 2;
    posted.user.data1 = reinterpret_cast<void*>(uintptr_t{5});
    posted.user.data2 = reinterpret_cast<void*>(intptr_t{-9});
    std::vector<WindowMessage> out = Feed(posted, 1234);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, kWmUser + 2);
    EXPECT_EQ(out[0].wParam, 5u);
    EXPECT_EQ(out[0].lParam, -9);
    EXPECT_EQ(out[0].time, 1234u);
}

// Hover and leave.

TEST_F(Translation, Hover_ComesOnceAfterThePointerRestsWhileArmed) {
    // Hover needs arming: a rest before TrackMouse yields nothing, and MsUntilDue returns -1 when
    // nothing is due. Arming at 5000 makes hover due 400 ms later. A 2-pixel move at 5100 stays
    // within the slack and does not restart the wait, leaving 1 ms at 5399. The hover fires at
    // 5400 with the latest position, then disarms, so a later Poll stays empty.
    InputTranslator::Queue out;
    Feed(SdlMotion(100, 100), 1000);
    translator.Poll(5000, out);
    EXPECT_TRUE(out.empty()) << "not armed";
    EXPECT_EQ(translator.MsUntilDue(5000), -1);

    translator.TrackMouse(kTrackHover, 5000, out);
    EXPECT_EQ(translator.MsUntilDue(5000), 400);
    Feed(SdlMotion(102, 98), 5100); // within the slack: the rest goes on
    translator.Poll(5399, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(translator.MsUntilDue(5399), 1);
    translator.Poll(5400, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, kWmMouseHover);
    EXPECT_EQ(PointX(out[0].lParam), 102);
    EXPECT_EQ(PointY(out[0].lParam), 98);
    EXPECT_FALSE(translator.HoverArmed());

    out.clear();
    translator.Poll(9000, out);
    EXPECT_TRUE(out.empty()) << "hover comes once per arming";
}

TEST_F(Translation, Hover_RestartsWhenThePointerMovesOn) {
    InputTranslator::Queue out;
    // A 3-pixel move at 300 is beyond the slack and restarts the rest. The hover then falls due at
    // 300 + 400 = 700, so the Poll at 400 is still empty.
    Feed(SdlMotion(100, 100), 0);
    translator.TrackMouse(kTrackHover, 0, out);
    Feed(SdlMotion(103, 100), 300); // beyond the slack
    translator.Poll(400, out);
    EXPECT_TRUE(out.empty());
    translator.Poll(700, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(Translation, Hover_WaitsWhileThePointerIsOutside) {
    // With the pointer gone at 10, hover never fires, even at 1000, well past the 400 ms wait.
    InputTranslator::Queue out;
    translator.TrackMouse(kTrackHover, 0, out);
    Feed(SdlWindowEvent(SDL_WINDOWEVENT_LEAVE), 10);
    translator.Poll(1000, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(Translation, Leave_ComesOnlyWhileArmedAndDisarmsHoverToo) {
    // Arming both kinds while the pointer is inside emits nothing. The leave then produces
    // WM_MOUSELEAVE and disarms both leave and hover. After re-entering without re-arming, a
    // second leave yields nothing.
    InputTranslator::Queue out;
    translator.TrackMouse(kTrackHover | kTrackLeave, 0, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(translator.LeaveArmed());
    EXPECT_EQ(Names(Feed(SdlWindowEvent(SDL_WINDOWEVENT_LEAVE))), (NameList{"WM_MOUSELEAVE"}));
    EXPECT_FALSE(translator.LeaveArmed());
    EXPECT_FALSE(translator.HoverArmed());
    Feed(SdlWindowEvent(SDL_WINDOWEVENT_ENTER));
    EXPECT_TRUE(Feed(SdlWindowEvent(SDL_WINDOWEVENT_LEAVE)).empty());
}

TEST_F(Translation, ArmingLeaveOutside_ReportsTheLeaveAtOnce) {
    InputTranslator::Queue out;
    // Marking the pointer outside before arming means the leave has already happened. It is
    // reported at once and tracking does not stay armed.
    translator.SetPointer(0, 0, false);
    translator.TrackMouse(kTrackLeave, 0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, kWmMouseLeave);
    EXPECT_FALSE(translator.LeaveArmed());
}

TEST_F(Translation, Cancel_DisarmsTheNamedTracking) {
    // kTrackCancel combined with a flag disarms only the named tracking and leaves the other
    // armed. Neither arming nor cancelling emits a message while the pointer is inside.
    InputTranslator::Queue out;
    translator.TrackMouse(kTrackHover | kTrackLeave, 0, out);
    translator.TrackMouse(kTrackCancel | kTrackHover, 0, out);
    EXPECT_FALSE(translator.HoverArmed());
    EXPECT_TRUE(translator.LeaveArmed());
    translator.TrackMouse(kTrackCancel | kTrackLeave, 0, out);
    EXPECT_FALSE(translator.LeaveArmed());
    EXPECT_TRUE(out.empty());
}

// Click-to-activate.

TEST_F(Translation, ClickOnInactiveWindow_AnnouncesActivationBeforeTheButton) {
    // A click on an inactive window produces three messages in order. First comes
    // WM_MOUSEACTIVATE, whose lParam has the hit-test code kHtClient in the low half and the
    // button message in the high half. Then WM_ACTIVATEAPP with wParam 1, then the button message.
    // The click has already activated the window, so SDL's focus event 5 ms later adds nothing.
    translator.SetActive(false);
    std::vector<WindowMessage> out = Feed(SdlButton(true, SDL_BUTTON_LEFT, 20, 30, 500));
    EXPECT_EQ(Names(out), (NameList{"WM_MOUSEACTIVATE", "WM_ACTIVATEAPP", "WM_LBUTTONDOWN"}));
    EXPECT_EQ(LowWord(static_cast<uintptr_t>(out[0].lParam)), kHtClient);
    EXPECT_EQ(HighWord(static_cast<uintptr_t>(out[0].lParam)), kWmLButtonDown);
    EXPECT_EQ(out[1].wParam, 1u);
    // The focus SDL reports afterwards changes nothing.
    EXPECT_TRUE(Feed(SdlWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, 505)).empty());
}

TEST_F(Translation, ClickRightAfterFocus_IsTheActivatingClick) {
    // Focus gained at 1000 activates the window at once. A right click 100 ms later still counts
    // as the activating click: it gets WM_MOUSEACTIVATE but no second activation message. Later
    // clicks are ordinary.
    translator.SetActive(false);
    EXPECT_EQ(Names(Feed(SdlWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, 1000))),
              (NameList{"WM_ACTIVATEAPP"}));
    EXPECT_EQ(Names(Feed(SdlButton(true, SDL_BUTTON_RIGHT, 1, 1, 1000 + 100))),
              (NameList{"WM_MOUSEACTIVATE", "WM_RBUTTONDOWN"}));
    Feed(SdlButton(false, SDL_BUTTON_RIGHT, 1, 1, 1150));
    EXPECT_EQ(Names(Feed(SdlButton(true, SDL_BUTTON_LEFT, 1, 1, 1160))),
              (NameList{"WM_LBUTTONDOWN"}))
        << "only the first click activates";
}

TEST_F(Translation, ClickLongAfterFocus_IsAnOrdinaryClick) {
    // A click 101 ms after focus is ordinary. Together with the previous test, this puts the
    // activating window at up to 100 ms inclusive.
    translator.SetActive(false);
    Feed(SdlWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, 1000));
    EXPECT_EQ(Names(Feed(SdlButton(true, SDL_BUTTON_LEFT, 1, 1, 1101))),
              (NameList{"WM_LBUTTONDOWN"}));
}

TEST_F(Translation, ClickOnActiveWindow_IsAnOrdinaryClick) {
    // On an already active window, a click never produces a mouse-activation message, whatever its
    // time.
    EXPECT_EQ(Names(Feed(SdlButton(true, SDL_BUTTON_LEFT, 1, 1, 5))), (NameList{"WM_LBUTTONDOWN"}));
}

} // namespace

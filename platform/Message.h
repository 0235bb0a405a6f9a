#pragma once

#include <cstdint>

// The window-system vocabulary the program speaks: messages of the thread's
// queue, their kinds, the virtual-key codes and the wake-mask classes of the
// message-aware wait. Plain values, shared by the Qt and scripted platforms.
namespace platform {

enum MessageKind : std::uint32_t {
    kKeyDown = 0x0100,
    kKeyUp = 0x0101,
    kChar = 0x0102,
    kSysKeyDown = 0x0104,
    kSysKeyUp = 0x0105, // a release with Alt held
    kMouseMove = 0x0200,
    kMouseButton = 0x0201,
    kPosted = 0x0400, // any other posted or sent message
};

// Virtual-key codes: the code of key-down and key-up messages.
namespace vk {
inline constexpr std::uint32_t kBackspace = 8;
inline constexpr std::uint32_t kTab = 9;
inline constexpr std::uint32_t kEnter = 13;
inline constexpr std::uint32_t kShift = 16;
inline constexpr std::uint32_t kPause = 19;
inline constexpr std::uint32_t kEscape = 27;
inline constexpr std::uint32_t kSpace = 32;
inline constexpr std::uint32_t kPageUp = 33;
inline constexpr std::uint32_t kPageDown = 34;
inline constexpr std::uint32_t kLeft = 37;
inline constexpr std::uint32_t kUp = 38;
inline constexpr std::uint32_t kRight = 39;
inline constexpr std::uint32_t kDown = 40;
inline constexpr std::uint32_t kF1 = 112;
inline constexpr std::uint32_t kF2 = 113;
inline constexpr std::uint32_t kF5 = 116;
inline constexpr std::uint32_t kF8 = 119;
inline constexpr std::uint32_t kScrollLock = 145;
// Letters and digits are their capital ASCII codes ('A' 65 ... 'Z' 90).
} // namespace vk

// Classes of input for the wake mask of waitForInput.
namespace wake {
inline constexpr std::uint32_t kKey = 0x0001;
inline constexpr std::uint32_t kMouseMove = 0x0002;
inline constexpr std::uint32_t kMouseButton = 0x0004;
inline constexpr std::uint32_t kPosted = 0x0008;
inline constexpr std::uint32_t kTimer = 0x0010;
inline constexpr std::uint32_t kPaint = 0x0020;
inline constexpr std::uint32_t kSent = 0x0040;
inline constexpr std::uint32_t kHotKey = 0x0080;
inline constexpr std::uint32_t kAllInput = 0x00FF;
} // namespace wake

// One message as read from the queue.
struct Message {
    std::uint32_t kind = 0; // a MessageKind
    std::uint32_t code = 0; // virtual key for key messages, character for kChar
    // For a key-down: the character its translation produces (0 when none).
    // translateMessage queues a kChar with this code as the next message read.
    std::uint32_t character = 0;
};

} // namespace platform

#pragma once

#include <string>

namespace platform {

// Flags the program passes to messageBox, and its answers.
namespace mb {
inline constexpr unsigned kOkStop = 16; // OK, stop icon
inline constexpr unsigned kYesNoStop = 20; // Yes/No, stop icon
inline constexpr unsigned kYesNoQuestion = 36; // Yes/No, question icon
inline constexpr unsigned kYesNoExclamation = 52; // Yes/No, exclamation icon
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
} // namespace mb

// The application's modal message box, captioned "Lumaro". The text is always
// shown as plain text. Returns the answer (mb::kAnswerOk, kAnswerYes or
// kAnswerNo).
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual int messageBox(const std::string& text, unsigned flags) = 0;
};

} // namespace platform

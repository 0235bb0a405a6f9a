#pragma once

// The per-user profile values of the program, all in one section below the
// store's root "Tessaline". Each key stands here once.
namespace profile {
inline constexpr const char* kRoot = "Tessaline";
inline constexpr const char* kSection = "Settings";

inline constexpr const char* kDelay = "delay"; // integer, default 5
inline constexpr const char* kLoop = "loop"; // integer, default 1
inline constexpr const char* kDisplayName = "display name"; // integer, default 0
inline constexpr const char* kSlideShow = "slide show"; // text, default "lumaro.dst"
inline constexpr const char* kColourWarning = "256 color warning"; // integer, default 1

inline constexpr int kDefaultDelay = 5;
inline constexpr int kDefaultLoop = 1;
inline constexpr int kDefaultDisplayName = 0;
inline constexpr const char* kDefaultSlideShow = "lumaro.dst";
inline constexpr int kDefaultColourWarning = 1;
} // namespace profile

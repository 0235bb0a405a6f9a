#pragma once

// Command numbers shared by buttons, menu items, accelerators and posted
// commands.
inline constexpr int kNoCommand = 0; // what a key that sends nothing gives
inline constexpr int kCommandStart = 40006;
inline constexpr int kCommandEscape = 40010; // the Esc accelerator; nothing handles it
inline constexpr int kCommandAnimate = 40016; // the About box starting its animation
inline constexpr int kCommandCreateDistribution = 40020;
inline constexpr int kCommandAbout = 57664;

// The window title, also the name by which a running copy is found.
inline constexpr const char* kWindowTitle = "Lumaro";

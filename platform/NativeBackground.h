#pragma once

class QWidget;

namespace platform {

// Gives a top-level widget's native window a black background of the window
// system's own, which the server paints whenever the window is mapped or
// exposed, before the program has painted anything and also while it paints
// nothing (no event loop runs while a picture decodes). Creates the native
// window when it does not exist yet. Does nothing where the window system has
// no such background (Wayland, Qt's offscreen platform).
void giveBlackNativeBackground(QWidget& window);

} // namespace platform

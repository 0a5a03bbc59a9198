// The program's own icon, the same picture as the installed menu icon.
#pragma once

#include <QIcon>

namespace korvan {

// The desktop entry, AppStream component and icon name of the program.
inline constexpr const char* kApplicationId = "org.korvan.Rectifier";

// The icon at every size rendered from its drawing (16 to 256 pixels), built
// into the program so that the window shows it without an installed theme.
QIcon ApplicationIcon();

}  // namespace korvan

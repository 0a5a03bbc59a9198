// The application object's side of the program: start-up, the error box and
// the handling of errors that leave an event handler.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "errors.h"

namespace korvan {

// The application title; also the caption of every error box.
inline constexpr const char* kApplicationTitle = "Korvan整流电路计算";

// Appends one ASCII full stop when the last character's code is above '.'
// (letters, digits, ':', '/', any non-ASCII character); leaves empty texts
// and texts ending in '.', a control character, a space or "!\"#$%&'()*+,-"
// unchanged. Works on UTF-8, where every byte of a multi-byte character is
// above '.'.
std::string WithFullStop(std::string message);

// Shows the modal error box (stop icon, one OK button, the title as caption)
// and returns once the user has dismissed it.
void ShowErrorBox(const Exception& error);

// Where every error that escapes an event handler ends up.
void HandleEventError(const Exception& error);

// Runs handler and hands any error it throws to HandleEventError, so that no
// C++ exception ever unwinds through Qt's own frames. Used at every place
// where Qt calls into the program.
void GuardEvent(const std::function<void()>& handler);

// Makes the application's style hand out one shared icon per standard icon
// kind, so that repeated error boxes do not fill the pixmap cache. Called at
// start-up by RunApplication; does nothing when already in place.
void UseSharedStandardIcons();

// The program entry behind main(): sets up the application, creates the main
// window with create_window, shows it and runs the event loop. Errors during
// start-up show one error box. Always returns 0.
int RunApplication(int& argc, char** argv,
                   const std::function<std::unique_ptr<QWidget>()>& create_window);

}  // namespace korvan

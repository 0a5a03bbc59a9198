// Program entry: the main window and its event loop. The exit code is always 0.
#include <QGuiApplication>
#include <memory>

#include "Umain.h"
#include "application.h"
#include "images/application_icon.h"

int main(int argc, char** argv) {
    // Ties the window to its desktop entry: the Wayland app id, and the
    // desktop-file hint on X11, so that docks show the menu icon and name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(korvan::kApplicationId));
    return korvan::RunApplication(argc, argv, [] { return std::make_unique<korvan::TFrmMain>(); });
}

// The design program: the capacitor-input rectifier design window and its
// event loop. Reads no arguments of its own; the exit code is always 0.
#include <QGuiApplication>
#include <memory>

#include "application.h"
#include "design_window.h"

int main(int argc, char** argv) {
    // Ties the window to its own desktop entry (the Wayland app id, and the
    // desktop-file hint on X11), beside the report window's.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvan.Rectifier.Design"));
    return korvan::RunApplication(argc, argv, [] {
        // The window's title is the program's own name, not a suffix of the
        // report window's.
        QGuiApplication::setApplicationDisplayName(QString::fromUtf8(korvan::TFrmDesign::kTitle));
        return std::make_unique<korvan::TFrmDesign>();
    });
}

// Program entry: the main window and its event loop. The exit code is always 0.
#include <memory>

#include "Umain.h"
#include "application.h"

int main(int argc, char** argv) {
    return korvan::RunApplication(argc, argv, [] { return std::make_unique<korvan::TFrmMain>(); });
}

// The program entry end to end, one case per process (an application object
// exists once per process):
//   startup_test CASE
// Each case runs RunApplication as main() does and checks the boxes shown and
// the exit code. Exit status 0 when the case holds.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Umain.h"
#include "application.h"

namespace {

struct Outcome {
    int boxes = 0;
    QString last_text;
    bool window_was_shown = false;
};

Outcome outcome;

// Polls for message boxes, records and closes them.
void WatchBoxes() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible()) {
            ++outcome.boxes;
            outcome.last_text = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(20);
}

// Creates the real window and runs action on it once the loop is going.
std::unique_ptr<QWidget> WindowThen(const std::function<void(korvan::TFrmMain*)>& action) {
    WatchBoxes();
    auto window = std::make_unique<korvan::TFrmMain>();
    korvan::TFrmMain* raw = window.get();
    QTimer::singleShot(200, raw, [raw, action] {
        outcome.window_was_shown = raw->isVisible();
        action(raw);
    });
    return window;
}

using Factory = std::function<std::unique_ptr<QWidget>()>;

struct Case {
    Factory create;
    int expected_boxes;
    QString expected_text;
    bool expects_window;
};

const std::map<std::string, Case>& Cases() {
    static const std::map<std::string, Case> cases = {
        {"close-button",
         {[] { return WindowThen([](korvan::TFrmMain* w) { w->BitBtnClose->click(); }); }, 0, "",
          true}},
        {"title-bar-close",
         {[] { return WindowThen([](korvan::TFrmMain* w) { w->close(); }); }, 0, "", true}},
        {"error-then-close",
         {[] {
              return WindowThen([](korvan::TFrmMain* w) {
                  w->EditR->setText("0");
                  w->BitBtnCalc->click();  // shows the box, the loop goes on
                  w->BitBtnClose->click();
              });
          },
          1, "Floating point division by zero.", true}},
        {"startup-error",
         {[]() -> std::unique_ptr<QWidget> {
              WatchBoxes();
              throw korvan::EConvertError("the window could not be created");
          },
          1, "the window could not be created.", false}},
        {"startup-foreign-object",
         {[]() -> std::unique_ptr<QWidget> {
              WatchBoxes();
              throw 42;
          },
          1, "", false}},
    };
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || Cases().count(argv[1]) == 0) {
        std::fprintf(stderr, "usage: startup_test CASE\n");
        return 2;
    }
    const Case& test = Cases().at(argv[1]);
    int app_argc = 1;
    const int exit_code = korvan::RunApplication(app_argc, argv, test.create);
    const bool ok = exit_code == 0 && outcome.boxes == test.expected_boxes &&
                    outcome.last_text == test.expected_text &&
                    outcome.window_was_shown == test.expects_window;
    std::printf("%s: exit %d, %d box(es), last text '%s', window shown %d: %s\n", argv[1],
                exit_code, outcome.boxes, qPrintable(outcome.last_text), outcome.window_was_shown,
                ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}

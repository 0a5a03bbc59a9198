// A long run of error boxes in the real program on a real X server: page 1
// with a rejected load resistance, Enter on 计算 and Enter to close the box,
// 10,000 times by keyboard. The process's resident memory after the last box
// may stand no more than 1 MiB above where it stood after the first 1,000.
//
// The program runs through RunApplication as main() runs it; the presses come
// from inside its event loop. Run under Xvfb with the xcb platform and a
// window manager (error_box_memory_test.sh); each box is closed only once it
// is on screen and active. Exit code 0 when the run passes.
//
// usage: error_box_memory_test [BOXES [WARM_UP_BOXES]]
#include <malloc.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Umain.h"
#include "application.h"

using korvan::TFrmMain;

namespace {

constexpr long kAllowedGrowthKiB = 1024;
constexpr int kReportEvery = 1000;
const QString kExpectedText = "'abc' is not a valid floating point value.";

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

long HeapInUseKiB() {
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

struct Run {
    int wanted = 10000;
    int warm_up = 1000;
    int boxes = 0;
    long warm_rss = -1;
    long warm_heap = 0;
    long final_rss = -1;
    long final_heap = 0;
    QString failure;
};

// Presses 计算 by keyboard again and again, closing each box by keyboard once
// the window manager has it on screen, then closes the main window.
void Drive(TFrmMain* window, Run* run) {
    if (QGuiApplication::platformName() != "xcb") {
        run->failure = "needs the xcb platform";
    } else if (!QTest::qWaitForWindowActive(window)) {
        run->failure = "the main window never became active";
    }
    window->EditR->setText("abc");
    window->BitBtnCalc->setFocus(Qt::TabFocusReason);

    QString seen;
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed() ||
            QApplication::activeWindow() != box) {
            return;
        }
        seen = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    closer.start();

    for (int i = 1; i <= run->wanted && run->failure.isEmpty(); ++i) {
        seen.clear();
        // The window manager gives the main window back its activation.
        if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000)) {
            run->failure = QString("before box %1 the main window was not active").arg(i);
            break;
        }
        if (QApplication::focusWidget() != window->BitBtnCalc) {
            run->failure = QString("before box %1 the focus was not on 计算").arg(i);
            break;
        }
        QTest::keyClick(window->BitBtnCalc, Qt::Key_Return);  // returns once the box is closed
        if (seen != kExpectedText) {
            run->failure = QString("box %1 showed '%2'").arg(i).arg(seen);
            break;
        }
        run->boxes = i;
        if (i % kReportEvery == 0 || i == run->warm_up || i == run->wanted) {
            QCoreApplication::processEvents();
            const long rss = ResidentKiB();
            const long heap = HeapInUseKiB();
            std::printf("after %5d boxes: resident %ld KiB, heap in use %ld KiB\n", i, rss, heap);
            std::fflush(stdout);
            if (i == run->warm_up) {
                run->warm_rss = rss;
                run->warm_heap = heap;
            }
            run->final_rss = rss;
            run->final_heap = heap;
        }
    }
    closer.stop();
    window->close();  // ends the event loop, as the close button does
}

}  // namespace

int main(int argc, char** argv) {
    Run run;
    if (argc > 1) {
        run.wanted = std::atoi(argv[1]);
        run.warm_up = argc > 2 ? std::atoi(argv[2]) : run.wanted / 10;
    }
    const int code = korvan::RunApplication(argc, argv, [&run] {
        auto window = std::make_unique<TFrmMain>();
        TFrmMain* raw = window.get();
        QTimer::singleShot(0, raw, [raw, &run] { Drive(raw, &run); });
        return std::unique_ptr<QWidget>(std::move(window));
    });
    if (code != 0) {
        std::printf("FAILED: the program returned %d\n", code);
        return 1;
    }
    if (!run.failure.isEmpty()) {
        std::printf("FAILED: %s\n", qPrintable(run.failure));
        return 1;
    }
    if (run.boxes != run.wanted) {
        std::printf("FAILED: %d boxes of %d\n", run.boxes, run.wanted);
        return 1;
    }
    const long growth = run.final_rss - run.warm_rss;
    std::printf("from box %d to box %d: resident %+ld KiB, heap in use %+ld KiB (limit %ld KiB)\n",
                run.warm_up, run.boxes, growth, run.final_heap - run.warm_heap, kAllowedGrowthKiB);
    if (growth > kAllowedGrowthKiB) {
        std::printf("FAILED: resident memory grew by %ld KiB\n", growth);
        return 1;
    }
    std::printf("passed\n");
    return 0;
}

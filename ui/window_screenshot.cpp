// Saves pictures of the main window, one per page, for the documentation:
//   window_screenshot OUTPUT_DIR [--compute]
// With --compute, each page's compute button is pressed first, so that the
// report area shows the default report.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "Umain.h"
#include "numeric_text.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: window_screenshot OUTPUT_DIR [--compute]\n");
        return 2;
    }
    const QDir output(arguments.at(1));
    const bool compute = arguments.contains("--compute");
    korvan::TFrmMain window;
    window.SetDecimalSeparator('.');
    window.show();
    QTimer::singleShot(300, [&] {
        const QPushButton* buttons[] = {window.BitBtnCalc, window.BitBtnCalc1, window.BitBtnCalc3,
                                        window.BitBtnCalc2, window.BitBtnCalc4};
        for (int page = 0; page < window.PageControl1->count(); ++page) {
            window.PageControl1->setCurrentIndex(page);
            if (compute) {
                const_cast<QPushButton*>(buttons[page])->click();
            }
            QApplication::processEvents();
            const QString file = output.filePath(QString("window-page%1.png").arg(page + 1));
            if (!window.grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            }
        }
        window.PageControl1->setCurrentIndex(0);
        QApplication::quit();
    });
    return QApplication::exec();
}

// Long texts in the window's edits: a 1 MB text reaches the calculation whole
// and ends in the right report or the right error box, without the process
// keeping more than a small multiple of the text. Bounds are generous: they
// catch hangs and runaway copies, not a few per cent. (How the parsing time
// grows with the size is measured through rectcalc in large_inputs_test.py.)
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <string>

#include "Umain.h"
#include "application.h"
#include "numeric_text.h"

using korvan::TFrmMain;

namespace {

constexpr int kMegabyte = 1 << 20;

long HeapInUseKiB() {
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

// Closes the error box that a press brings up and keeps its text.
class BoxCloser {
  public:
    BoxCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible()) {
                text = box->text();
                ++count;
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start(5);
    }
    QString text;
    int count = 0;

  private:
    QTimer timer_;
};

QString DefaultHalfWaveReport() {
    QString text;
    for (const std::string& line : korvan::BuildRectifierReport(
             korvan::TRectifierKind::rkSinglePhaseHalfWave, "0.7", "6", "8", '.')) {
        text += QString::fromStdString(line) + "\n";
    }
    return text;
}

}  // namespace

class LargeInputWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TFrmMain> window;

    // Presses 计算 on page 1 with text as the load resistance; returns the
    // milliseconds the press took and the growth of the heap.
    qint64 Press(const QString& text, long* heap_growth_kib) {
        window->EditR->setText(text);
        const long heap_before = HeapInUseKiB();
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(window->BitBtnCalc, Qt::Key_Return);
        const qint64 elapsed = clock.elapsed();
        QCoreApplication::processEvents();
        *heap_growth_kib = HeapInUseKiB() - heap_before;
        return elapsed;
    }

  private slots:
    void init() {
        window = std::make_unique<TFrmMain>();
        window->SetDecimalSeparator('.');
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    // Spaces around a number are skipped and leading zeros add nothing,
    // however many there are.
    void megabyteNumbersGiveTheReport_data() {
        QTest::addColumn<QString>("text");
        const QString half(kMegabyte / 2, QLatin1Char(' '));
        QTest::newRow("spaces around 8") << half + "8" + half;
        QTest::newRow("zeros before 8") << QString(kMegabyte, QLatin1Char('0')) + "8";
    }
    void megabyteNumbersGiveTheReport() {
        QFETCH(QString, text);
        BoxCloser closer;
        long growth = 0;
        const qint64 ms = Press(text, &growth);
        QCOMPARE(closer.count, 0);
        QCOMPARE(window->Memo->toPlainText(), DefaultHalfWaveReport());
        qInfo("%lld ms, heap %+ld KiB", ms, growth);
        QVERIFY2(ms <= 10000, qPrintable(QString("the press took %1 ms").arg(ms)));
    }

    // A megabyte of digits overflows the extended range: the box quotes all
    // of it, and the page keeps its report.
    void megabyteOfDigitsShowsTheWholeTextInTheBox() {
        BoxCloser closer;
        const QString before = window->Memo->toPlainText();
        const QString digits(kMegabyte, QLatin1Char('1'));
        long growth = 0;
        const qint64 ms = Press(digits, &growth);
        QCOMPARE(closer.count, 1);
        QVERIFY(closer.text == "'" + digits + "' is not a valid floating point value.");
        QCOMPARE(window->Memo->toPlainText(), before);
        qInfo("1 MB of digits: %lld ms to the box closed, heap %+ld KiB after it", ms, growth);
        // Nearly all of the time is Qt laying out the box's label around one
        // unbroken megabyte-long word; the bound only catches a hang.
        QVERIFY2(ms <= 120000, qPrintable(QString("the press took %1 ms").arg(ms)));
        // The edit keeps the text; nothing else may hold on to copies of it.
        QVERIFY2(growth <= 8 * 1024, qPrintable(QString("heap grew by %1 KiB").arg(growth)));
    }
};

QTEST_MAIN(LargeInputWindowTest)
#include "large_input_window_test.moc"

// The circuit diagrams at display scales above 1: drawn at the device pixel
// ratio (wires stay pure drawing colours, labels are set at the scaled size),
// unchanged pixel for pixel at 1, and redrawn in the window when it moves to
// a screen with another ratio. Also the window's own icon.
//
// Run on the offscreen platform with two screens of ratio 1 and 2
// (two_screens.json), and with QT_SCALE_FACTOR at 1.25, 1.5 and 2.
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <array>
#include <cmath>

#include "Umain.h"
#include "images/application_icon.h"
#include "images/circuit_diagrams.h"

using korvan::CircuitDiagram;
using korvan::TFrmMain;
using korvan::TRectifierKind;
namespace colors = korvan::diagram_colors;

namespace {

struct Picture {
    TRectifierKind kind;
    const char* control;  // the picture's name in the window
    const char* file;     // the committed 1x picture in docs/diagrams
};

constexpr Picture kPictures[] = {
    {TRectifierKind::rkSinglePhaseHalfWave, "Image1", "half-wave.png"},
    {TRectifierKind::rkSinglePhaseFullWave, "Image2", "full-wave.png"},
    {TRectifierKind::rkSinglePhaseBridge, "Image3", "bridge.png"},
    {TRectifierKind::rkThreePhaseHalfWave, "Image5", "three-phase-half-wave.png"},
    {TRectifierKind::rkThreePhaseBridge, "Image4", "three-phase-bridge.png"},
};

// The colours of everything but the labels, which are smoothed.
bool IsDrawingColour(QRgb pixel) {
    const QColor colour = QColor::fromRgba(pixel);
    return colour == colors::kWire || colour == colors::kLead || colour == colors::kSymbol ||
           colour == colors::kJunction;
}

// The label boxes of a diagram in device pixels, with a pixel of margin.
std::vector<QRect> LabelAreas(const CircuitDiagram& diagram, qreal ratio) {
    std::vector<QRect> areas;
    for (const korvan::DiagramLabel& label : diagram.labels) {
        const QRectF box(label.top_left, QSizeF(80, 10));
        areas.push_back(QRectF(box.topLeft() * ratio, box.size() * ratio)
                            .toAlignedRect()
                            .adjusted(-1, -1, 1, 1));
    }
    return areas;
}

// Pixels outside the labels that are neither transparent nor exactly a
// drawing colour: in-between shades left by scaling.
int MixedPixels(const QImage& image, const std::vector<QRect>& label_areas) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int mixed = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (qAlpha(pixel) == 0 || IsDrawingColour(pixel)) {
                continue;
            }
            const bool in_label = std::any_of(label_areas.begin(), label_areas.end(),
                                              [&](const QRect& r) { return r.contains(x, y); });
            mixed += in_label ? 0 : 1;
        }
    }
    return mixed;
}

// The share of painted pixels that are exactly a drawing or label colour.
double PureShare(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int painted = 0, pure = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (qAlpha(pixel) == 0) {
                continue;
            }
            ++painted;
            pure += (IsDrawingColour(pixel) || QColor::fromRgba(pixel) == colors::kLabel) ? 1 : 0;
        }
    }
    return painted == 0 ? 0 : static_cast<double>(pure) / painted;
}

QRect InkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

bool SamePixels(const QImage& a, const QImage& b) {
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

QImage Committed(const Picture& picture) {
    return QImage(QStringLiteral(KORVAN_DIAGRAMS_DIR "/") + QLatin1String(picture.file));
}

}  // namespace

class DisplayScaleTest : public QObject {
    Q_OBJECT

  private slots:
    void oneTimesIsUnchanged() {
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
            // With the whole program scaled Qt sets text differently (label
            // glyphs only); no 1x picture is shown then.
            QSKIP("1x pictures are compared on an unscaled display");
        }
        for (const Picture& picture : kPictures) {
            const QImage committed = Committed(picture);
            QVERIFY2(!committed.isNull(), picture.file);
            const QImage drawn = korvan::RenderDiagram(korvan::DiagramFor(picture.kind), 1.0);
            QCOMPARE(drawn.devicePixelRatio(), 1.0);
            QVERIFY2(SamePixels(drawn, committed), picture.file);
        }
    }

    void drawnAtTheRatio_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("ratio");
        for (int i = 0; i < static_cast<int>(std::size(kPictures)); ++i) {
            for (double ratio : {1.25, 1.5, 2.0}) {
                QTest::addRow("%s at %g", kPictures[i].file, ratio) << i << ratio;
            }
        }
    }

    void drawnAtTheRatio() {
        QFETCH(int, index);
        QFETCH(double, ratio);
        const CircuitDiagram& diagram = korvan::DiagramFor(kPictures[index].kind);
        const QImage one = korvan::RenderDiagram(diagram, 1.0);
        const QImage scaled = korvan::RenderDiagram(diagram, ratio);
        QCOMPARE(scaled.devicePixelRatio(), ratio);
        QCOMPARE(scaled.size(), diagram.size * ratio);  // as Qt sizes the widget
        // Wires, leads, symbols and dots are one colour each, no smoothing.
        QCOMPARE(MixedPixels(scaled, LabelAreas(diagram, ratio)), 0);
        // The share of pure colours stays where it is at 1x.
        const double share_one = PureShare(one), share_scaled = PureShare(scaled);
        qInfo("%s at %g: pure share %.3f (1x %.3f), relative %.2f", kPictures[index].file, ratio,
              share_scaled, share_one, share_scaled / share_one);
        QVERIFY(share_scaled >= 0.9 * share_one);
    }

    // The checks above catch a picture that is drawn at 1x and enlarged.
    void enlargedPictureIsCaught() {
        const CircuitDiagram& diagram = korvan::DiagramFor(TRectifierKind::rkSinglePhaseBridge);
        const QImage one = korvan::RenderDiagram(diagram, 1.0);
        const QImage enlarged =
            one.scaled(one.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(MixedPixels(enlarged, LabelAreas(diagram, 2.0)) > 100);
        qInfo("bridge enlarged from 1x: pure share %.3f of its 1x value",
              PureShare(enlarged) / PureShare(one));
        QVERIFY(PureShare(enlarged) < 0.5 * PureShare(one));
    }

    // Labels are set in a font of the scaled size, not enlarged glyphs.
    void labelsSetAtTheScaledSize() {
        for (const Picture& picture : kPictures) {
            CircuitDiagram labels_only;
            labels_only.size = korvan::DiagramFor(picture.kind).size;
            labels_only.labels = korvan::DiagramFor(picture.kind).labels;
            const QImage one = korvan::RenderDiagram(labels_only, 1.0);
            const QImage two = korvan::RenderDiagram(labels_only, 2.0);
            const QRect ink_one = InkBounds(one), ink_two = InkBounds(two);
            QVERIFY(std::abs(ink_two.height() - 2 * ink_one.height()) <= 3);
            QVERIFY(std::abs(ink_two.width() - 2 * ink_one.width()) <= 3);
            QVERIFY2(!SamePixels(two, one.scaled(one.size() * 2)), picture.file);
        }
    }

    // In the window: each picture holds the diagram drawn for the ratio it is
    // shown at, at its logical size, and what is painted on screen is sharp.
    void windowPicturesAtTheScreenRatio() {
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const double expected = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                    ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                    : window.screen()->devicePixelRatio();
        CheckPictures(window, expected);
    }

    void windowPicturesRedrawnOnScreenChange() {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() < 2 ||
            screens[0]->devicePixelRatio() == screens[1]->devicePixelRatio()) {
            QSKIP("needs two screens with different ratios (two_screens.json)");
        }
        TFrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect frame = window.geometry();
        for (QScreen* screen : {screens[1], screens[0], screens[1]}) {
            window.windowHandle()->setScreen(screen);
            window.move(screen->geometry().topLeft() + QPoint(10, 10));
            QTRY_COMPARE(window.screen(), screen);
            QCoreApplication::processEvents();
            CheckPictures(window, screen->devicePixelRatio());
            QCOMPARE(window.geometry().size(), frame.size());
        }
    }

    void windowShowsTheApplicationIcon() {
        TFrmMain window;
        const QIcon icon = window.windowIcon();
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        }
        const QImage large = icon.pixmap(QSize(256, 256), 1.0).toImage();
        QCOMPARE(large.size(), QSize(256, 256));
        QVERIFY(qAlpha(large.pixel(128, 128)) == 255);  // drawn, not blank
    }

  private:
    static void CheckPictures(TFrmMain& window, double ratio) {
        for (const Picture& picture : kPictures) {
            auto* label = window.findChild<QLabel*>(picture.control);
            QVERIFY(label != nullptr);
            const CircuitDiagram& diagram = korvan::DiagramFor(picture.kind);
            QCOMPARE(label->size(), diagram.size);  // geometry unchanged
            const QPixmap pixmap = label->pixmap();
            QCOMPARE(pixmap.devicePixelRatio(), ratio);
            const QImage expected = korvan::RenderDiagram(diagram, ratio);
            QVERIFY2(SamePixels(pixmap.toImage(), expected), picture.control);
            if (ratio == 1.0) {
                QVERIFY2(SamePixels(pixmap.toImage(), Committed(picture)), picture.control);
            }
            // As painted on the page: every pixel outside the labels is the
            // page's face or exactly a drawing colour.
            const QImage shown = label->grab().toImage();
            QCOMPARE(shown.size(), expected.size());
            const QColor face = label->palette().color(label->backgroundRole());
            QImage drawing = shown.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < drawing.height(); ++y) {
                for (int x = 0; x < drawing.width(); ++x) {
                    if (QColor::fromRgb(drawing.pixel(x, y)) == face) {
                        drawing.setPixel(x, y, 0);
                    }
                }
            }
            QCOMPARE(MixedPixels(drawing, LabelAreas(diagram, ratio)), 0);
        }
    }
};

QTEST_MAIN(DisplayScaleTest)
#include "display_scale_test.moc"

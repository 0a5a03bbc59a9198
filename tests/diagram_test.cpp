// The circuit diagrams: size, transparency, probe pixels in the drawing
// colours, junction dots only where wires join, and the diode directions.
#include <QtTest>
#include <cmath>

#include "images/circuit_diagrams.h"

using korvan::CircuitDiagram;
using korvan::TRectifierKind;
namespace colors = korvan::diagram_colors;

namespace {

// Looks the diagram up by kind and draws it afresh on each call. diodesPointFromAnodeToCathode()
// does these two steps itself, because it needs the diagram's diode list as well as the picture.
QImage Render(TRectifierKind kind) {
    return korvan::RenderDiagram(korvan::DiagramFor(kind));
}

// Opaque colour of a pixel, or transparent black.
QColor Pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Looks at alpha alone, so the colour channels of a clear pixel do not matter. The point must lie
// inside the image, since QImage::pixel() gives no defined result outside it.
bool IsTransparent(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y)) == 0;
}

// Opaque fills the pictures must not have: the picture is transparent
// wherever nothing is drawn, so the page shows through.
const QColor kWhite{0xFF, 0xFF, 0xFF};
const QColor kCream{0xFF, 0xFF, 0xE8};

// Scans row by row and stops at the first exact match, alpha included, so a blended edge pixel
// does not count. QRect's right() and bottom() are the last pixels inside the area, hence the <=
// in both loops. An empty area gives false.
bool AnyPixelOf(const QImage& image, const QColor& colour, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Qt Test runs every private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. Slots without a table run once and loop
// over the kinds themselves.
class DiagramTest : public QObject {
    Q_OBJECT

  private slots:
    // The fill column holds a colour that must not appear in the picture. Kinds are plain numbers
    // cast to TRectifierKind later, so the rows here and in the other tables depend on the order
    // of its enumerators.
    void sizes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("half-wave") << 0 << QSize(239, 84) << kWhite;
        QTest::newRow("full-wave") << 1 << QSize(239, 100) << kWhite;
        QTest::newRow("bridge") << 2 << QSize(287, 102) << kWhite;
        QTest::newRow("three-phase half-wave") << 3 << QSize(209, 229) << kCream;
        QTest::newRow("three-phase bridge") << 4 << QSize(444, 290) << kCream;
    }

    void sizes() {
        QFETCH(int, kind);
        QFETCH(QSize, size);
        QFETCH(QColor, fill);
        const auto circuit = static_cast<TRectifierKind>(kind);
        const QImage image = Render(circuit);
        // A failed check leaves the test function at once, so the corner probes below run only
        // when the size is right and their coordinates are inside the image.
        QCOMPARE(image.size(), size);
        QVERIFY(image.hasAlphaChannel());
        // No background colour is painted, and neither is anything
        // half-transparent outside the labels' smoothing.
        QVERIFY(!AnyPixelOf(image, fill, image.rect()));
        QVERIFY(IsTransparent(image, 0, 0));
        // The last pixel is one less than the size each way: for 239 by 84 it is (238, 83).
        QVERIFY(IsTransparent(image, size.width() - 1, size.height() - 1));
        QVERIFY(IsTransparent(image, 0, size.height() - 1));
    }

    void probes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("colour");
        // Alpha 0 marks a row that expects nothing drawn; probes() tests for it and checks
        // transparency instead of a colour.
        const QColor none(0, 0, 0, 0);
        // Some rows work in pairs. In the three-phase bridge, (173, 111) is a junction because a
        // row ends on that column, while (173, 159) on the same column must stay wire colour
        // because the lines only cross. In the half-wave picture the resistor is drawn at x 193
        // but clear at x 196, so it has to be hollow.
        const struct {
            int kind;
            const char* what;
            QPoint at;
            QColor colour;
        } rows[] = {
            {0, "secondary wire", {90, 20}, colors::kWire},
            {0, "return wire", {120, 70}, colors::kWire},
            {0, "wire down to the load", {197, 25}, colors::kWire},
            {0, "primary lead", {15, 20}, colors::kLead},
            {0, "diode lead", {115, 20}, colors::kLead},
            {0, "resistor lead", {197, 35}, colors::kLead},
            {0, "diode body", {130, 20}, colors::kSymbol},
            {0, "resistor outline", {193, 50}, colors::kSymbol},
            {0, "resistor inside", {196, 50}, none},
            {1, "core line", {35, 60}, colors::kSymbol},
            {1, "second core line", {39, 60}, colors::kSymbol},
            {1, "polarity dot", {29, 15}, colors::kSymbol},
            {1, "centre tap crossing", {137, 50}, colors::kWire},
            {1, "centre tap", {150, 50}, colors::kWire},
            {1, "cathode wire", {137, 65}, colors::kWire},
            {1, "D2 body", {110, 80}, colors::kSymbol},
            {1, "resistor outline", {183, 50}, colors::kSymbol},
            {2, "upper secondary wire", {100, 7}, colors::kWire},
            {2, "lower secondary wire", {100, 86}, colors::kWire},
            {2, "return under the secondary wire", {127, 86}, colors::kWire},
            {2, "return", {200, 94}, colors::kWire},
            {2, "positive output", {220, 47}, colors::kWire},
            {2, "inside the bridge", {166, 47}, none},
            {2, "resistor outline", {262, 65}, colors::kSymbol},
            {3, "star point", {23, 60}, colors::kWire},
            {3, "star junction", {23, 87}, colors::kJunction},
            {3, "cathode junction", {195, 135}, colors::kJunction},
            {3, "bottom wire", {60, 202}, colors::kWire},
            {3, "lying resistor", {160, 199}, colors::kSymbol},
            {3, "winding lead", {30, 30}, colors::kLead},
            {3, "diode body", {160, 87}, colors::kSymbol},
            {4, "top rail junction", {231, 34}, colors::kJunction},
            {4, "bottom rail junction", {279, 274}, colors::kJunction},
            {4, "row ends on its column", {173, 111}, colors::kJunction},
            {4, "star junction", {39, 159}, colors::kJunction},
            {4, "rail corner", {173, 34}, colors::kWire},
            {4, "second row crosses the first column", {173, 159}, colors::kWire},
            {4, "third row crosses the second column", {231, 197}, colors::kWire},
            {4, "upper diode", {173, 70}, colors::kSymbol},
            {4, "lower diode", {231, 243}, colors::kSymbol},
            {4, "load resistor", {410, 190}, colors::kSymbol},
            {4, "load wire", {413, 100}, colors::kWire},
            {4, "empty upper rows", {300, 20}, none},
        };
        for (const auto& row : rows) {
            // The values must be streamed in the order and with the types of the addColumn() calls
            // above.
            QTest::newRow(row.what) << row.kind << row.at << row.colour;
        }
    }

    void probes() {
        QFETCH(int, kind);
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        const QImage image = Render(static_cast<TRectifierKind>(kind));
        if (colour.alpha() == 0) {
            QVERIFY(IsTransparent(image, at.x(), at.y()));
        } else {
            // The match is exact, so a probe has to sit on a pixel of pure drawing colour; one
            // step onto a smoothed edge would fail.
            QCOMPARE(Pixel(image, at.x(), at.y()), colour);
        }
    }

    void windingsAreDrawn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRect>("area");
        // QRect takes left, top, width and height, so this covers x 29 to 35 and y 20 to 59.
        QTest::newRow("half-wave primary") << 0 << QRect(29, 20, 7, 40);
        QTest::newRow("half-wave secondary") << 0 << QRect(39, 20, 7, 40);
        QTest::newRow("three-phase bridge first phase") << 4 << QRect(58, 100, 40, 11);
    }

    void windingsAreDrawn() {
        QFETCH(int, kind);
        QFETCH(QRect, area);
        // One symbol-coloured pixel anywhere in the area is enough.
        QVERIFY(AnyPixelOf(Render(static_cast<TRectifierKind>(kind)), colors::kSymbol, area));
    }

    void junctionDotsOnlyOnThreePhasePages() {
        for (int kind = 0; kind < 5; ++kind) {
            const QImage image = Render(static_cast<TRectifierKind>(kind));
            // Checks both ways: kinds 0 to 2 must have no junction pixel at all, and kinds 3 and 4
            // at least one. This needs kJunction to differ from the other drawing colours.
            QCOMPARE(AnyPixelOf(image, colors::kJunction, image.rect()), kind >= 3);
        }
    }

    // A probe off the axis near the anode lies inside the triangle's wide
    // base; the same probe near the cathode lies beside its narrow tip.
    void diodesPointFromAnodeToCathode() {
        for (int kind = 0; kind < 5; ++kind) {
            const CircuitDiagram& diagram = korvan::DiagramFor(static_cast<TRectifierKind>(kind));
            const QImage image = korvan::RenderDiagram(diagram);
            for (const korvan::DiodeSymbol& diode : diagram.diodes) {
                const QPointF a(diode.anode), k(diode.cathode);
                const QPointF along = k - a;
                // Divides the offset below, so a diode's anode and cathode must not coincide.
                const double length = std::hypot(along.x(), along.y());
                // Turns the axis by a right angle, scales it to unit length, then steps out 0.6 of
                // the half width. On a triangle narrowing evenly to the cathode, the half width is
                // 0.75 of the full one a quarter of the way along and 0.25 at three quarters, so
                // 0.6 falls inside at the first and outside at the second.
                const QPointF side =
                    QPointF(-along.y(), along.x()) / length * (0.6 * diode.half_width);
                // For an anode at (0, 0), a cathode at (20, 0) and a half width of 5, the probes
                // are (5, 3) and (15, 3). A reversed triangle would swap the two results.
                const QPoint base = (a + along * 0.25 + side).toPoint();
                const QPoint tip = (a + along * 0.75 + side).toPoint();
                QCOMPARE(Pixel(image, base.x(), base.y()), colors::kSymbol);
                // The message gives the cathode position, because this one line serves the diodes
                // of all five diagrams.
                QVERIFY2(Pixel(image, tip.x(), tip.y()) != colors::kSymbol,
                         qPrintable(QString("diode at %1,%2").arg(k.x()).arg(k.y())));
            }
        }
    }

    void diodeDirectionsMakeTheCircuits() {
        using korvan::DiagramFor;
        // Half-wave, full-wave and three-phase half-wave: pointing right.
        for (int kind : {0, 1, 3}) {
            for (const auto& d : DiagramFor(static_cast<TRectifierKind>(kind)).diodes) {
                QVERIFY(d.cathode.x() > d.anode.x());
                QCOMPARE(d.cathode.y(), d.anode.y());
            }
        }
        // A loop over an empty list passes, so the number of diodes needs its own check.
        QCOMPARE(DiagramFor(TRectifierKind::rkSinglePhaseFullWave).diodes.size(), size_t{2});
        QCOMPARE(DiagramFor(TRectifierKind::rkThreePhaseHalfWave).diodes.size(), size_t{3});
        // Three-phase bridge: six diodes, all pointing up.
        const auto& six = DiagramFor(TRectifierKind::rkThreePhaseBridge).diodes;
        QCOMPARE(six.size(), size_t{6});
        for (const auto& d : six) {
            // Image y grows downwards, so a smaller y is higher up.
            QVERIFY(d.cathode.y() < d.anode.y());
        }
        // Bridge: left corner to top and bottom, top and bottom to the right
        // corner, so the right corner is the positive output.
        const QPoint top(166, 27), right(187, 47), bottom(166, 67), left(145, 47);
        // Each pair runs from the anode's corner to the cathode's. The order must match the order
        // of the diodes in the diagram, as the loop below pairs them by index.
        const std::pair<QPoint, QPoint> sides[] = {
            {left, top}, {top, right}, {left, bottom}, {bottom, right}};
        const auto& four = DiagramFor(TRectifierKind::rkSinglePhaseBridge).diodes;
        // Must come before the loop, which reads four entries without checking the range.
        QCOMPARE(four.size(), size_t{4});
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& [from, to] = sides[i];
            auto distance = [](QPoint p, QPoint q) { return (p - q).manhattanLength(); };
            // The ends need not touch the corners, only lie nearer the right one. On the first
            // side, a point at (150, 42) is 5 + 5 = 10 from the left corner and 16 + 15 = 31 from
            // the top, so it counts as left. A point equally far from both fails.
            QVERIFY(distance(four[i].anode, from) < distance(four[i].anode, to));
            QVERIFY(distance(four[i].cathode, to) < distance(four[i].cathode, from));
        }
    }
};

QTEST_MAIN(DiagramTest)
#include "diagram_test.moc"

/*
 * Keeps five circuit drawings as lists of points and paints such a list as lines, arcs, dots and
 * text. DiagramFor runs the five builders once, on its first call, and hands out references into a
 * static array indexed by the rectifier kind. RenderDiagram prepares a transparent image and
 * passes it to PaintDiagram, which can also be called directly for another paint device. The paint
 * order decides what ends up on top where elements meet: wires, blue symbols, black leads, dots,
 * then labels.
 */
#include "circuit_diagrams.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>
#include <array>
#include <cmath>

namespace korvan {

namespace {

using Bulge = WindingSymbol::Bulge;
using namespace diagram_colors;

// Inclusive corners, as the outline is drawn: 193..200 is eight pixels wide.
QRect Box(int left, int top, int right, int bottom) {
    // QRect counts both corner pixels when built from two points, so rows 40..59 give a height of
    // 20. PaintDiagram relies on this when it trims the rectangle for the pen.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Single-phase half-wave: transformer, one diode, the load.
CircuitDiagram HalfWave() {
    CircuitDiagram d;
    d.size = {239, 84};
    // Both windings are 40 long, so their humps are 10 across and reach 5 towards each other, to x
    // = 34 and x = 40, which leaves a gap of 6 for the core.
    d.windings = {{{29, 20}, {29, 60}, Bulge::kRight}, {{45, 20}, {45, 60}, Bulge::kLeft}};
    d.leads = {
        {{8, 20}, {29, 20}},    {{8, 60}, {29, 60}},     // primary, open at the left edge
        {{45, 20}, {64, 20}},   {{45, 60}, {64, 60}},    // secondary
        {{109, 20}, {127, 20}}, {{137, 20}, {155, 20}},  // D1
        {{197, 30}, {197, 40}}, {{197, 59}, {197, 69}},  // R1
    };
    // The leads of D1 end at x = 127 and start again at x = 137, exactly the anode and cathode
    // points, so moving the diode means moving both leads.
    d.diodes = {{{127, 20}, {137, 20}, 10}};
    d.resistors = {Box(193, 40, 200, 59)};
    d.wires = {
        {{64, 20}, {109, 20}},
        {{155, 20}, {197, 20}, {197, 30}},
        {{197, 69}, {197, 70}, {67, 70}, {67, 60}, {64, 60}},
    };
    d.labels = {{{30, 2}, "T1"},      {{24, 66}, "Trans"}, {{126, 2}, "D1"},
                {{119, 32}, "Diode"}, {{205, 38}, "R1"},   {{205, 50}, "Res Semi"}};
    return d;
}

// Single-phase full-wave with a centre-tapped secondary and two diodes.
CircuitDiagram FullWave() {
    CircuitDiagram d;
    d.size = {239, 100};
    // Windings of 60 pixels have humps of 15: they stand clear of the core.
    d.windings = {{{24, 20}, {24, 80}, Bulge::kRight}, {{50, 20}, {50, 80}, Bulge::kLeft}};
    // The humps have a radius of 7.5 and reach x = 31.5 and x = 42.5, so the two core lines at 35
    // and 39 stay between them.
    d.symbol_lines = {{{35, 30}, {35, 79}}, {{39, 30}, {39, 79}}};  // core
    d.polarity_dots = {{29, 15}, {45, 15}};
    d.leads = {
        {{8, 20}, {24, 20}},    {{8, 80}, {24, 80}},                           // primary
        {{50, 20}, {66, 20}},   {{50, 50}, {66, 50}},   {{50, 80}, {66, 80}},  // secondary
        {{89, 20}, {107, 20}},  {{117, 20}, {135, 20}},                        // D1
        {{89, 80}, {107, 80}},  {{117, 80}, {135, 80}},                        // D2
        {{187, 30}, {187, 40}}, {{187, 59}, {187, 69}},                        // R
    };
    d.diodes = {{{107, 20}, {117, 20}, 10}, {{107, 80}, {117, 80}, 10}};
    d.resistors = {Box(183, 40, 190, 59)};
    d.wires = {
        {{66, 20}, {89, 20}},
        {{66, 80}, {89, 80}},
        {{135, 20}, {137, 20}, {137, 80}, {135, 80}},  // joins the cathodes
        {{137, 20}, {187, 20}, {187, 30}},
        // The centre tap crosses the cathode wire without a junction.
        {{66, 50}, {167, 50}, {167, 80}, {187, 80}, {187, 69}},
    };
    d.labels = {{{26, 2}, "T?"},     {{4, 88}, "Trans CT Ideal"}, {{104, 2}, "D1"},
                {{98, 32}, "Diode"}, {{104, 62}, "D2"},           {{98, 88}, "Diode"},
                {{195, 38}, "R"},    {{195, 50}, "Res2"}};
    return d;
}

// Single-phase bridge: four diagonal diodes; the right corner is positive.
CircuitDiagram Bridge() {
    CircuitDiagram d;
    d.size = {287, 102};
    d.windings = {{{29, 27}, {29, 67}, Bulge::kRight}, {{45, 27}, {45, 67}, Bulge::kLeft}};
    // The secondary feeds the top and bottom corners, and the load hangs between right and left.
    // Sides and wires share these points, but the diode coordinates are written out and must be
    // moved by hand with a corner.
    const QPoint top{166, 27}, right{187, 47}, bottom{166, 67}, left{145, 47};
    // The sides run the whole way from corner to corner; the filled diodes are painted later and
    // cover the middle of each.
    d.symbol_lines = {{left, top}, {top, right}, {left, bottom}, {bottom, right}};
    // Each diode sits in the middle of its side, pointing along it.
    d.diodes = {
        {{152, 40}, {159, 33}, 5},  // left -> top
        {{173, 33}, {180, 40}, 5},  // top -> right
        {{152, 54}, {159, 61}, 5},  // left -> bottom
        {{173, 61}, {180, 54}, 5},  // bottom -> right
    };
    d.leads = {
        {{8, 27}, {29, 27}},    {{8, 67}, {29, 67}},     // primary
        {{45, 27}, {64, 27}},   {{45, 67}, {64, 67}},    // secondary
        {{266, 47}, {266, 56}}, {{266, 75}, {266, 84}},  // RL
    };
    d.resistors = {Box(262, 56, 269, 75)};
    d.wires = {
        {{64, 27}, {67, 27}, {67, 7}, {166, 7}, top},
        {{64, 67}, {67, 67}, {67, 86}, {166, 86}, bottom},
        {right, {266, 47}},
        // The return crosses the secondary's lower wire without a junction.
        {{266, 84}, {266, 94}, {127, 94}, {127, 47}, left},
    };
    d.labels = {{{30, 12}, "T1"},       {{22, 72}, "Trans"}, {{207, 14}, "D1"},
                {{207, 24}, "Bridge1"}, {{273, 54}, "RL"},   {{270, 66}, "Res2"}};
    return d;
}

// Three-phase half-wave: star-connected windings, three diodes, the load
// between the joined cathodes and the star point.
CircuitDiagram ThreePhaseHalfWave() {
    CircuitDiagram d;
    d.size = {209, 229};
    constexpr std::array<int, 3> kRows = {30, 87, 135};
    // Names in row order from the top, so D2 labels the uppermost diode. A label keeps just the
    // pointer, which is fine for string literals because they last as long as the program.
    constexpr std::array<const char*, 3> kNames = {"D2", "D1", "D3"};
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const int y = kRows[i];
        d.windings.push_back({{42, y}, {80, y}, Bulge::kUp});
        d.leads.push_back({{23, y}, {42, y}});
        d.leads.push_back({{80, y}, {99, y}});
        d.leads.push_back({{139, y}, {157, y}});
        d.leads.push_back({{167, y}, {185, y}});
        d.diodes.push_back({{157, y}, {167, y}, 10});
        d.wires.push_back({{99, y}, {139, y}});
        d.wires.push_back({{185, y}, {195, y}});
        d.labels.push_back({{40, y + 3}, "INDUCTOR"});
        d.labels.push_back({{155, y - 21}, kNames[i]});
        d.labels.push_back({{147, y + 11}, "DIODE"});
    }
    // This wire passes the left ends of the rows at y = 87 and y = 135, which get junction dots
    // below. At y = 30 it merely turns a corner, so no dot is set there.
    d.wires.push_back({{23, 30}, {23, 202}, {128, 202}});  // star point to the load
    d.wires.push_back({{195, 30}, {195, 202}});            // joined cathodes
    d.leads.push_back({{128, 202}, {147, 202}});
    d.leads.push_back({{176, 202}, {195, 202}});
    // The middle row of 199..205 is 202, the height of the two leads that meet the resistor's
    // ends.
    d.resistors = {Box(147, 199, 176, 205)};
    d.junctions = {{23, 87}, {23, 135}, {195, 87}, {195, 135}};
    d.labels.push_back({{155, 189}, "RL"});
    d.labels.push_back({{150, 208}, "RES2"});
    return d;
}

// Three-phase bridge: six upright diodes in three columns between two rails.
CircuitDiagram ThreePhaseBridge() {
    CircuitDiagram d;
    d.size = {444, 290};
    constexpr std::array<int, 3> kRows = {111, 159, 197};
    constexpr std::array<int, 3> kColumns = {173, 231, 279};
    constexpr std::array<const char*, 3> kUpper = {"D1", "D2", "D3"};
    constexpr std::array<const char*, 3> kLower = {"D4", "D5", "D6"};
    constexpr int kTopRail = 34, kBottomRail = 274, kLoadX = 413;
    for (std::size_t i = 0; i < 3; ++i) {
        const int y = kRows[i];
        const int x = kColumns[i];
        d.windings.push_back({{58, y}, {97, y}, Bulge::kUp});
        d.leads.push_back({{39, y}, {58, y}});
        d.leads.push_back({{97, y}, {116, y}});
        d.labels.push_back({{52, y + 3}, "INDUCTOR1"});
        // Each winding runs to its own column, crossing the earlier ones.
        d.wires.push_back({{116, y}, {x, y}});
        // The dot marks the one column this phase feeds. The second row, for example, crosses
        // column 173 at y = 159 without a dot and gets its dot at x = 231.
        d.junctions.push_back({x, y});

        // Upper diode (cathode on the top rail) and lower diode (anode on the
        // bottom rail), both pointing up.
        d.wires.push_back({{x, kTopRail}, {x, 45}});
        d.leads.push_back({{x, 45}, {x, 63}});
        // Since y grows downwards, an anode at 73 and a cathode at 63 make the diode point up.
        d.diodes.push_back({{x, 73}, {x, 63}, 10});
        d.leads.push_back({{x, 73}, {x, 91}});
        // The stretch from 91 to 218 covers the three row heights 111, 159 and 197, so each phase
        // wire meets its column between the upper and the lower diode.
        d.wires.push_back({{x, 91}, {x, 218}});
        d.leads.push_back({{x, 218}, {x, 236}});
        d.diodes.push_back({{x, 246}, {x, 236}, 10});
        d.leads.push_back({{x, 246}, {x, 264}});
        d.wires.push_back({{x, 264}, {x, kBottomRail}});
        d.labels.push_back({{x + 11, 55}, kUpper[i]});
        d.labels.push_back({{x + 11, 65}, "DIODE"});
        d.labels.push_back({{x + 11, 226}, kLower[i]});
        d.labels.push_back({{x + 11, 236}, "DIODE"});
    }
    d.wires.push_back({{39, kRows[0]}, {39, kRows[2]}});  // star point
    d.junctions.push_back({39, kRows[1]});
    d.wires.push_back({{kColumns[0], kTopRail}, {kLoadX, kTopRail}, {kLoadX, 160}});
    d.wires.push_back({{kColumns[0], kBottomRail}, {kLoadX, kBottomRail}, {kLoadX, 225}});
    // Starts at the second column: at the first one the rail only turns a corner and needs no
    // junction dot.
    for (std::size_t i = 1; i < 3; ++i) {
        d.junctions.push_back({kColumns[i], kTopRail});
        d.junctions.push_back({kColumns[i], kBottomRail});
    }
    d.leads.push_back({{kLoadX, 160}, {kLoadX, 178}});
    d.leads.push_back({{kLoadX, 207}, {kLoadX, 225}});
    d.resistors = {Box(410, 178, 416, 207)};
    d.labels.push_back({{421, 182}, "RL"});
    d.labels.push_back({{421, 194}, "RES2"});
    return d;
}

// Splits the distance between the terminals into four equal half circles centred on the line. The
// last terminal must lie below or to the right of the first, as the length is a plain difference.
// From (29, 20) to (29, 60) the diameter is 10 and the first box spans x 24..34, y 20..30.
void DrawWinding(QPainter& painter, const WindingSymbol& winding) {
    constexpr int kHumps = 4;
    const bool vertical = winding.first.x() == winding.last.x();
    const int length =
        vertical ? winding.last.y() - winding.first.y() : winding.last.x() - winding.first.x();
    const double diameter = static_cast<double>(length) / kHumps;
    for (int i = 0; i < kHumps; ++i) {
        if (vertical) {
            const QRectF box(winding.first.x() - diameter / 2, winding.first.y() + i * diameter,
                             diameter, diameter);
            // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock.
            // Starting at the top of the circle, -180 degrees passes through the right side and
            // +180 through the left.
            const int span = winding.bulge == Bulge::kRight ? -180 : 180;
            painter.drawArc(box, 90 * 16, span * 16);
        } else {
            // The half circle from 0 to 180 degrees is the upper one; a horizontal winding humps
            // upwards without its bulge being read.
            const QRectF box(winding.first.x() + i * diameter, winding.first.y() - diameter / 2,
                             diameter, diameter);
            painter.drawArc(box, 0, 180 * 16);
        }
    }
}

// Turns the direction from anode to cathode by a right angle and scales it to half_width, which
// works for diagonal diodes too. For (127, 20) to (137, 20) with half_width 10 the offset is (0,
// 10): the base runs from y = 10 to 30 at x = 127, and the bar likewise at x = 137. The two points
// must differ, because their distance is a divisor.
void DrawDiode(QPainter& painter, const DiodeSymbol& diode) {
    const double dx = diode.cathode.x() - diode.anode.x();
    const double dy = diode.cathode.y() - diode.anode.y();
    const double length = std::hypot(dx, dy);
    const QPointF normal(-dy / length * diode.half_width, dx / length * diode.half_width);
    const QPointF anode(diode.anode), cathode(diode.cathode);
    const QPolygonF triangle({anode + normal, anode - normal, cathode});
    painter.setBrush(kSymbol);
    painter.drawPolygon(triangle);
    // Clears the fill again so that closed shapes drawn afterwards with this painter remain
    // outlines.
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(cathode + normal, cathode - normal);
}

// With an even width the point cannot be the exact middle: a dot at x = 23 covers the columns 21
// to 24. The fill needs no pen, so the current one stays as it is.
void DrawDot(QPainter& painter, QPoint centre, const QColor& colour) {
    painter.fillRect(QRect(centre.x() - 2, centre.y() - 2, 4, 4), colour);
}

}  // namespace

// The kind's numeric value is the index, so the builders must be listed in the order of the
// enumerators. The reference stays valid until the program ends.
const CircuitDiagram& DiagramFor(TRectifierKind kind) {
    static const std::array<CircuitDiagram, kRectifierKindCount> diagrams = {
        HalfWave(), FullWave(), Bridge(), ThreePhaseHalfWave(), ThreePhaseBridge(),
    };
    return diagrams[static_cast<std::size_t>(kind)];
}

QImage RenderDiagram(const CircuitDiagram& diagram, qreal device_pixel_ratio) {
    // The logical size in device pixels, rounded as Qt rounds a widget's
    // size; the painter then works in logical coordinates and draws at the
    // image's density.
    const QSize pixels = diagram.size * device_pixel_ratio;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter opens, since the painter takes its scale from the image when
    // it begins.
    image.setDevicePixelRatio(device_pixel_ratio);
    image.fill(Qt::transparent);  // no background: the page shows through
    QPainter painter(&image);
    // Without antialiasing, horizontal and vertical one-pixel lines fill whole pixels instead of
    // blurring over two.
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintDiagram(painter, diagram);
    painter.end();
    return image;
}

// Changes the painter's pen, font and render hints and does not restore them. It expects a painter
// without a brush, because the resistors are drawn with whatever brush is set.
void PaintDiagram(QPainter& painter, const CircuitDiagram& diagram) {
    painter.setPen(QPen(kWire, 1));
    for (const std::vector<QPoint>& wire : diagram.wires) {
        painter.drawPolyline(wire.data(), static_cast<int>(wire.size()));
    }
    painter.setPen(QPen(kSymbol, 1));
    for (const Segment& line : diagram.symbol_lines) {
        painter.drawLine(line.from, line.to);
    }
    for (const WindingSymbol& winding : diagram.windings) {
        DrawWinding(painter, winding);
    }
    for (const QRect& resistor : diagram.resistors) {
        // A one-pixel pen outlines a rectangle one pixel wider and higher than its size. Taking
        // one off puts the outline on the inclusive corners: Box(193, 40, 200, 59) is drawn from x
        // = 193 to x = 200.
        painter.drawRect(resistor.adjusted(0, 0, -1, -1));
    }
    for (const DiodeSymbol& diode : diagram.diodes) {
        DrawDiode(painter, diode);
    }
    // Leads come after the symbols, so their black ends stay visible where they touch a winding, a
    // diode or a resistor.
    painter.setPen(QPen(kLead, 1));
    for (const Segment& lead : diagram.leads) {
        painter.drawLine(lead.from, lead.to);
    }
    for (const QPoint& dot : diagram.polarity_dots) {
        DrawDot(painter, dot, kSymbol);
    }
    for (const QPoint& dot : diagram.junctions) {
        DrawDot(painter, dot, kJunction);
    }

    QFont font;
    font.setFamilies({"Liberation Serif", "Times New Roman", "DejaVu Serif Condensed", "serif"});
    font.setStyleHint(QFont::Serif);
    // A size in pixels, unlike one in points, does not depend on the resolution the paint device
    // reports, so labels keep their proportion to the drawing.
    font.setPixelSize(8);
    painter.setFont(font);
    painter.setPen(kLabel);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DiagramLabel& label : diagram.labels) {
        // The box fixes only the top-left anchor and leaves 80 x 10 pixels of room; with no wrap
        // flag a label stays on one line. Texts are read as Latin-1.
        const QRect box(label.top_left, QSize(80, 10));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(label.text));
    }
}

}  // namespace korvan

// The circuit diagrams of the five pages, described as data and drawn by one
// renderer. A description lists the drawing's elements in picture
// coordinates (pixels from the top-left corner, y downwards).
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QPainter;

#include "rectifier.h"

namespace korvan {

namespace diagram_colors {
inline const QColor kWire{0x00, 0x00, 0x80};      // navy
inline const QColor kLead{0x00, 0x00, 0x00};      // black
inline const QColor kSymbol{0x00, 0x00, 0xFF};    // blue: diodes, resistors, windings
inline const QColor kJunction{0x80, 0x00, 0x00};  // maroon
inline const QColor kLabel{0x00, 0x00, 0x60};     // dark navy
}  // namespace diagram_colors

// A filled triangle from its base at the anode to its tip at the cathode,
// with a bar across the tip; half_width is measured across the direction.
struct DiodeSymbol {
    QPoint anode;
    QPoint cathode;
    int half_width;
};

// Four semicircular humps between two terminals on one horizontal or
// vertical line, bulging to one side.
struct WindingSymbol {
    enum class Bulge { kLeft, kRight, kUp };
    QPoint first;
    QPoint last;
    Bulge bulge;
};

struct Segment {
    QPoint from;
    QPoint to;
};

struct DiagramLabel {
    QPoint top_left;
    const char* text;
};

struct CircuitDiagram {
    QSize size;
    std::vector<std::vector<QPoint>> wires;  // navy polylines
    std::vector<Segment> leads;              // black stubs at the terminals
    std::vector<Segment> symbol_lines;       // blue: core, bridge sides
    std::vector<DiodeSymbol> diodes;
    std::vector<QRect> resistors;  // outline rectangles, left/top/right/bottom inclusive
    std::vector<WindingSymbol> windings;
    std::vector<QPoint> polarity_dots;  // blue 4 x 4, centred on the point
    std::vector<QPoint> junctions;      // maroon 4 x 4, centred on the point
    std::vector<DiagramLabel> labels;
};

const CircuitDiagram& DiagramFor(TRectifierKind kind);

// Draws a description into a transparent ARGB image of its size, in logical
// pixels. With a device pixel ratio above 1 the image holds that many more
// device pixels per logical pixel and the drawing is made at that density
// (lines, symbols and label glyphs drawn, not enlarged); at 1 it is the plain
// picture.
QImage RenderDiagram(const CircuitDiagram& diagram, qreal device_pixel_ratio = 1.0);

// Draws a description with an open painter, in picture coordinates, on any
// paint device (an image, or a vector device such as an SVG generator). The
// background is left unpainted.
void PaintDiagram(QPainter& painter, const CircuitDiagram& diagram);

}  // namespace korvan

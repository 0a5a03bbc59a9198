// Writes the five circuit diagrams as transparent PNG files, or as SVG files:
//   export_diagrams OUTPUT_DIR [SCALE]
//   export_diagrams --svg OUTPUT_DIR
// With SCALE, each picture is also written enlarged over a grey page face
// (review-NAME.png), for looking at the pixels. The SVG files draw the same
// descriptions through the same painter code as vectors, one SVG unit per
// pixel of the PNG, so they stay sharp at any zoom.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "images/circuit_diagrams.h"
#include "names.h"

namespace {

bool WriteSvg(const korvan::CircuitDiagram& diagram, const QString& name, const QString& file) {
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(diagram.size);
    generator.setViewBox(QRect(QPoint(0, 0), diagram.size));
    generator.setResolution(96);
    generator.setTitle(name);
    QPainter painter;
    if (!painter.begin(&generator)) {
        return false;
    }
    // A one-pixel line at integer coordinates fills the pixel row below and
    // right of the point; in vector form its centre lies half a unit further.
    painter.translate(0.5, 0.5);
    korvan::PaintDiagram(painter, diagram);
    painter.end();

    // The generator names only the first font family of the labels; a viewer
    // without that face falls back to a serif one, as the labels are drawn.
    QString svg = QString::fromUtf8(buffer.data());
    svg.replace(QRegularExpression("font-family=\"([^\"]*)\""), "font-family=\"\\1, serif\"");
    const QByteArray bytes = svg.toUtf8();
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

int ExportSvg(const QDir& output) {
    for (const korvan::batch::KindName& kind : korvan::batch::kKindNames) {
        const QString name = QString::fromLatin1(kind.name.data(), kind.name.size());
        const QString file = output.filePath(QString("%1.svg").arg(name));
        if (!WriteSvg(korvan::DiagramFor(kind.kind), name, file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // no display needed
    }
    QGuiApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--svg") == 0) {
        return ExportSvg(QDir(QString::fromLocal8Bit(argv[2])));
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr,
                     "usage: export_diagrams OUTPUT_DIR [SCALE]\n"
                     "       export_diagrams --svg OUTPUT_DIR\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    for (const korvan::batch::KindName& kind : korvan::batch::kKindNames) {
        const QString name = QString::fromLatin1(kind.name.data(), kind.name.size());
        const QString file = output.filePath(QString("%1.png").arg(name));
        const QImage picture = korvan::RenderDiagram(korvan::DiagramFor(kind.kind));
        if (argc == 3) {
            const int scale = std::atoi(argv[2]);
            QImage review(picture.size(), QImage::Format_RGB32);
            review.fill(QColor(0xD4, 0xD0, 0xC8));
            QPainter(&review).drawImage(0, 0, picture);
            review.scaled(picture.size() * scale)
                .save(output.filePath(QString("review-%1.png").arg(name)));
        }
        if (!picture.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}

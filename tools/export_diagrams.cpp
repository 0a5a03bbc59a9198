// Writes the five circuit diagrams as transparent PNG files:
//   export_diagrams OUTPUT_DIR [SCALE]
// With SCALE, each picture is also written enlarged over a grey page face
// (review-NAME.png), for looking at the pixels.
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "images/circuit_diagrams.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // no display needed
    }
    QGuiApplication application(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: export_diagrams OUTPUT_DIR [SCALE]\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const char* names[] = {"half-wave", "full-wave", "bridge", "three-phase-half-wave",
                           "three-phase-bridge"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const auto kind = static_cast<korvan::TRectifierKind>(i);
        const QString file = output.filePath(QString("%1.png").arg(names[i]));
        const QImage picture = korvan::RenderDiagram(korvan::DiagramFor(kind));
        if (argc == 3) {
            const int scale = std::atoi(argv[2]);
            QImage review(picture.size(), QImage::Format_RGB32);
            review.fill(QColor(0xD4, 0xD0, 0xC8));
            QPainter(&review).drawImage(0, 0, picture);
            review.scaled(picture.size() * scale)
                .save(output.filePath(QString("review-%1.png").arg(names[i])));
        }
        if (!picture.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}

/*
 * Collects the icon from one PNG resource per size, each registered with its pixel size under the
 * application id.
 */
#include "application_icon.h"

namespace korvan {

QIcon ApplicationIcon() {
    static constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (const int size : kSizes) {
        icon.addFile(QString(":/icons/%1/%2.png").arg(size).arg(QLatin1String(kApplicationId)),
                     QSize(size, size));
    }
    return icon;
}

}  // namespace korvan

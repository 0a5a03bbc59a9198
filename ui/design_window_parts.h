// The parts of the design window's code that its files share: texts
// between Qt and the design library, the form's inputs by field, the
// settings' names and the file dialogs' filters.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <bit>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design.h"
#include "design_form.h"
#include "design_plot.h"
#include "value_text.h"

namespace korvan::design_window {

using design::Field;
using pages::DesignChoice;
using pages::DesignInput;
using pages::kDesignChoices;
using pages::kDesignCircuits;
using pages::kDesignInputs;

inline QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string Std(const QString& text) {
    return text.toUtf8().toStdString();
}

// The controls' names are the form's: the design page's element ids.
inline QString EditName(Field field) {
    return QString::fromStdString(pages::DesignEditName(field));
}

inline QString OptionName(const pages::DesignOption& option) {
    return QString::fromStdString(pages::DesignOptionName(option));
}

inline const DesignInput& InputOf(Field field) {
    return pages::DesignInputOf(field);
}

inline std::size_t ChoiceIndex(DesignChoice choice) {
    return static_cast<std::size_t>(&pages::DesignChoiceOf(choice) - kDesignChoices.data());
}

// The input an option shows alone, if it shows exactly one.
inline std::optional<Field> SoleInput(const pages::DesignOption& option) {
    if (std::popcount(option.inputs) != 1 || option.choices != 0) {
        return std::nullopt;
    }
    return static_cast<Field>(std::countr_zero(option.inputs));
}

// "次边电压（有效值），单位 V": an input's accessible description.
inline QString UnitDescription(const DesignInput& input) {
    return QString::fromUtf8("%1，单位 %2").arg(Utf8(input.caption), Utf8(input.unit));
}

inline QColor ErrorColour(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < 128 ? QColor(0xff, 0x8a, 0x80)
                                                           : QColor(0xc6, 0x28, 0x28);
}

// A small downward chevron in the text colour, drawn at one and two times
// the size, for the button that offers an edit's usual values.
inline QIcon ChevronIcon(const QPalette& palette) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(palette.color(QPalette::Text), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(4, 6), QPointF(8, 10), QPointF(12, 6)}));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

inline constexpr const char* kSettingsOrganization = "korvan";
inline constexpr const char* kSettingsApplication = "korvan-rectifier-design";

inline QString DesignFileFilter() {
    return QString::fromUtf8("设计文件 (*.json);;所有文件 (*)");
}

inline QString CsvFileFilter() {
    return QString::fromUtf8("CSV 文件 (*.csv);;所有文件 (*)");
}

// "a", "b", "c": each name in double quotes.
inline std::string QuotedList(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += text.empty() ? "" : ", ";
        text += '"' + name + '"';
    }
    return text;
}

}  // namespace korvan::design_window

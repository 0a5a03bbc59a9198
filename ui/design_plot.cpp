/*
 * Draws one waveform chart in a QWidget: source voltage and load voltage against a left axis,
 * diode current against a right axis, time below. SetWaveform and SetStartUp each replace the
 * whole state (samples, figures, separator, time span, mode), rebuild the accessible description
 * and schedule a repaint. Paint keeps no layout between calls: it works out ticks, margins and
 * legend rows afresh from the widget's size, font and palette. The free functions turn numbers
 * into axis steps and into text with the chosen decimal separator.
 */
#include "design_plot.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "application.h"
#include "design_form.h"
#include "value_text.h"

namespace korvan {

namespace {

// The value rounded to 12 significant digits, so that sums of steps print
// as the round numbers they stand for (0.1 + 0.2 -> 0.3).
double RoundTo12Digits(double value) {
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    // Starting from value means that a failed parse returns the input unchanged, since from_chars
    // leaves its target alone on error.
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

// A tick's label: its shortest text, with the people's separator.
QString TickText(double value, char separator) {
    // Negative zero compares equal to 0 and is replaced by plain 0.0, so that its sign cannot
    // reach the label.
    return PeopleText(design::FormatPlain(value == 0 ? 0.0 : value), separator);
}

// The colours of the traces, readable on the palette's background.
struct TraceColours {
    QColor load;
    QColor source;
    QColor diode;
};

// A base colour with lightness below 128 counts as dark and gets the lighter set of traces;
// otherwise the darker set is used.
TraceColours ColoursFor(const QPalette& palette) {
    if (palette.color(QPalette::Base).lightness() < 128) {
        return {QColor(0x64, 0xb5, 0xf6), QColor(0xb0, 0xb0, 0xb0), QColor(0xff, 0x8a, 0x80)};
    }
    return {QColor(0x15, 0x65, 0xc0), QColor(0x75, 0x75, 0x75), QColor(0xc6, 0x28, 0x28)};
}

// Mixes each channel linearly: a share of 0 gives a, 1 gives b. From 255 towards 0 at a share of
// 0.15, the channel becomes 216.75, rounded to 217.
QColor Blend(const QColor& a, const QColor& b, double share_of_b) {
    const auto mix = [share_of_b](int x, int y) {
        return static_cast<int>(std::lround(x + (y - x) * share_of_b));
    };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// The centre of a one-pixel line near x: on a pixel's middle at a ratio of
// 1, on a pixel edge of the doubled grid at 2; sharp at both.
double Snap(double x) {
    return std::floor(x) + 0.5;
}

struct Range {
    double low;
    double high;
};

// Needs at least one point, because the range starts from the first one. Both callers,
// UpdateSummary and Paint, return early when there are fewer than two.
template <class Value>
Range RangeOf(const std::vector<design::WaveformPoint>& points, Value value) {
    Range range{value(points.front()), value(points.front())};
    for (const design::WaveformPoint& point : points) {
        range.low = std::min(range.low, value(point));
        range.high = std::max(range.high, value(point));
    }
    return range;
}

QString Utf8Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Replaces every '.' in the text, not just the first, so pass only texts in which a dot is a
// decimal point. The length is given explicitly, so the view need not end in a null character.
QString PeopleText(std::string_view text, char separator) {
    QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (separator != '.') {
        result.replace(QLatin1Char('.'), QLatin1Char(separator));
    }
    return result;
}

// The separator is applied after the unit has been added, so a dot inside a unit would be replaced
// as well.
QString PeopleValue(double value, std::string_view unit, char separator) {
    return PeopleText(design::FormatValue(value, unit), separator);
}

// Returns evenly spaced ticks that reach from at or below low to at or above high, with a step of
// 1, 2, 5 or 10 times a power of ten. For 0 to 325 the raw step is 65 and the power 10; 10, 20 and
// 50 are too small, so the step is 100 and the ticks run from 0 to 400. The result holds at least
// two ticks, which Paint relies on when it divides by the distance between the first and the last.
std::vector<double> PlotTicks(double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
        return {0.0, 1.0};
    }
    double span = high - low;
    // A flat range borrows its own magnitude as the span, or 1 at zero, because the logarithm
    // below needs a positive number. For 5 to 5 the step becomes 1.
    if (span == 0) {
        span = std::fabs(high) != 0 ? std::fabs(high) : 1.0;
    }
    const double raw = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * power;
    for (const double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * power >= raw) {
            step = multiple * power;
            break;
        }
    }
    const double first = std::floor(low / step) * step;
    const double last = std::ceil(high / step) * step;
    std::vector<double> ticks;
    // Each tick is computed from first rather than by repeated adding, so rounding errors do not
    // build up. The step is at least a fifth of the span, so few ticks are needed; the limit of 64
    // ends the loop whatever the rounding does.
    for (int i = 0; i < 64; ++i) {
        const double value = first + i * step;
        // Half a step of tolerance keeps the last tick when rounding puts it slightly above last.
        if (value > last + step / 2) {
            break;
        }
        ticks.push_back(RoundTo12Digits(value));
    }
    // When low and high are equal and fall on a multiple of the step, the loop yields a single
    // tick. For 5 to 5 this adds 6.
    if (ticks.size() < 2) {
        ticks.push_back(RoundTo12Digits(first + step));
    }
    return ticks;
}

TDesignPlot::TDesignPlot(QWidget* parent) : QWidget(parent) {
    setObjectName("DesignPlot");
    setAccessibleName(QString::fromUtf8("波形图"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The whole plot is painted each time, background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TDesignPlot::SetTitle(const QString& title) {
    title_ = title;
    setAccessibleName(title);
    update();
}

QSize TDesignPlot::sizeHint() const {
    return {640, 320};
}

QSize TDesignPlot::minimumSizeHint() const {
    return {300, 220};
}

// Shows a steady-state waveform. The time axis runs from 0 to the last sample's time, so sample
// times must count from zero in seconds.
void TDesignPlot::SetWaveform(std::vector<design::WaveformPoint> points,
                              const design::Figures& figures, char separator) {
    points_ = std::move(points);
    figures_ = figures;
    separator_ = separator;
    // Reads points_, not the parameter, which has just been moved from.
    span_ = points_.empty() ? 0 : points_.back().time;
    start_up_ = false;
    UpdateSummary();
    update();
}

// Shows the start-up after switching on. Here the caller sets the length of the time axis, so it
// need not equal the last sample's time; it must be above zero, because Paint divides by it.
void TDesignPlot::SetStartUp(std::vector<design::WaveformPoint> points, double span,
                             const design::Figures& figures, char separator) {
    points_ = std::move(points);
    figures_ = figures;
    separator_ = separator;
    span_ = span;
    start_up_ = true;
    // Must follow the assignments above, since the summary is built from these fields.
    UpdateSummary();
    update();
}

// Puts the chart into words for assistive technology. With fewer than two points the description
// is emptied, matching Paint, which then draws no curves. Any new setter has to call this after
// changing the samples, figures, separator or mode.
void TDesignPlot::UpdateSummary() {
    if (points_.size() < 2) {
        summary_.clear();
        setAccessibleDescription(summary_);
        return;
    }
    const auto value = [this](double x, std::string_view unit) {
        return PeopleValue(x, unit, separator_);
    };
    const Range source =
        RangeOf(points_, [](const design::WaveformPoint& p) { return p.source_voltage[0]; });
    const Range diode =
        RangeOf(points_, [](const design::WaveformPoint& p) { return p.diode_current; });
    if (start_up_) {
        // The surge's figures where it has them (the samples of the surge's
        // diode may miss its crest), and why not where it has none.
        const auto figure = [&](double x, std::string_view key, std::string_view unit) {
            return std::isfinite(x) ? value(x, unit) : Utf8Text(pages::NoNumberText(key));
        };
        // Without a finite surge phase, the text names the fixed phase from the page description
        // instead.
        const double phase = std::isfinite(figures_.surge_phase)
                                 ? figures_.surge_phase
                                 : pages::kDesignStartUp.unbounded_phase;
        const Range load =
            RangeOf(points_, [](const design::WaveformPoint& p) { return p.load_voltage; });
        // The multi-argument arg() fills all placeholders in one pass, so a percent sign inside an
        // inserted text is not taken for another placeholder. The arguments must stay in the order
        // of %1 to %8.
        summary_ = QString::fromUtf8(
                       "%1：合闸相位 %2，%3 个周期（%4）；负载电压 0 V 升至 %5；"
                       "浪涌二极管电流最大 %6；浪涌电流峰值 %7；稳定时间 %8。")
                       .arg(Utf8Text(pages::kDesignStartUp.caption), value(phase, "°"),
                            QString::number(pages::kDesignStartUp.periods), value(span_, "s"),
                            value(load.high, "V"), value(diode.high, "A"),
                            figure(figures_.surge_current_peak, "surge_current_peak", "A"),
                            figure(figures_.settling_time, "settling_time", "s"));
        setAccessibleDescription(summary_);
        return;
    }
    // The load voltage limits and the diode's peak come from the figures, while the diode's
    // minimum and the source's limits come from the samples.
    summary_ = QString::fromUtf8(
                   "一个周期（%1）的稳态波形：负载电压 %2 至 %3；二极管电流 %4 至 "
                   "%5；电源电压 %6 至 %7。")
                   .arg(value(points_.back().time, "s"), value(figures_.load_voltage_min, "V"),
                        value(figures_.load_voltage_max, "V"), value(diode.low, "A"),
                        value(figures_.diode_current_peak, "A"), value(source.low, "V"),
                        value(source.high, "V"));
    setAccessibleDescription(summary_);
}

// A repaint is enough here, because Paint reads the palette and font metrics anew each time.
void TDesignPlot::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void TDesignPlot::paintEvent(QPaintEvent*) {
    // The painter is local to Paint, so if an error is thrown it is destroyed before the handler
    // shows the error box.
    GuardEvent([this] { Paint(); });
}

// Works in a fixed order: background and title, axis ranges, margins, plot area, grid and labels,
// traces, frame, legend. The margins need the tick labels and the legend's row count, and each
// later position derives from the resulting area.
void TDesignPlot::Paint() {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = colours.color(QPalette::Text);
    // The title, there before the first waveform too.
    QFont title_font = font();
    title_font.setBold(true);
    const QFontMetricsF title_metrics(title_font);
    if (!title_.isEmpty()) {
        painter.save();
        painter.setFont(title_font);
        painter.setPen(text);
        // The title keeps 6 pixels free on each side and is shortened with an ellipsis when the
        // widget is too narrow.
        painter.drawText(QRectF(6, 4, std::max(0, width() - 12), title_metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         title_metrics.elidedText(title_, Qt::ElideRight, width() - 12));
        painter.restore();
    }
    if (points_.size() < 2) {
        return;
    }
    const QColor base = colours.color(QPalette::Base);
    const QColor grid = Blend(base, text, 0.15);
    const QColor frame = Blend(base, text, 0.55);
    const TraceColours traces = ColoursFor(colours);

    // The axes' ranges: voltages from zero or below, the current from zero.
    const Range load = RangeOf(points_, [](const auto& p) { return p.load_voltage; });
    const Range source = RangeOf(points_, [](const auto& p) { return p.source_voltage[0]; });
    const Range diode = RangeOf(points_, [](const auto& p) { return p.diode_current; });
    const std::vector<double> volt_ticks =
        PlotTicks(std::min({0.0, load.low, source.low}), std::max(load.high, source.high));
    // The upper limit is at least 1e-12, so the axis reaches above zero even when no current
    // flows. A negative sample extends the axis below zero.
    const std::vector<double> current_ticks =
        PlotTicks(std::min(0.0, diode.low), std::max(diode.high, 1e-12));
    const double period = span_;
    std::vector<double> time_ticks;
    // PlotTicks may round up past the end of the span, but the time axis stops exactly there, so
    // later ticks are dropped. A span of 16.67 ms gives 0, 5, 10, 15 and 20, and 20 is left out.
    // The small factor keeps a tick that equals the span apart from rounding.
    for (const double t : PlotTicks(0, period * 1000)) {
        if (t <= period * 1000 * (1 + 1e-9)) {
            time_ticks.push_back(t);
        }
    }

    // Margins from the labels they hold.
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    double volt_width = 0;
    for (const double v : volt_ticks) {
        volt_width = std::max(volt_width, metrics.horizontalAdvance(TickText(v, separator_)));
    }
    double current_width = 0;
    for (const double i : current_ticks) {
        current_width = std::max(current_width, metrics.horizontalAdvance(TickText(i, separator_)));
    }
    // From the edge inwards: a gap, the rotated axis title one line high, a gap, the widest tick
    // label, a gap. The right margin mirrors this for the current.
    const double left = std::ceil(6 + line + 6 + volt_width + 6);
    const double right = std::ceil(6 + current_width + 6 + line + 6);
    // The title over the axes, then half a line for the top tick's label.
    const double title_height = title_.isEmpty() ? 0 : title_metrics.height() + 6;
    const double top = std::ceil(4 + title_height + line / 2);

    // The legend's entries, in as many rows as the width needs.
    const std::array<std::pair<QColor, QString>, 3> legend = {{
        {traces.load, QString::fromUtf8("负载电压 (V)")},
        {traces.source, QString::fromUtf8("电源电压 (V)")},
        {traces.diode, QString::fromUtf8("二极管电流 (A)")},
    }};
    std::array<QPointF, 3> legend_at{};  // each entry's place, from the legend's top left
    double legend_height = line;
    {
        double x = 0;
        double y = 0;
        // An entry is 24 pixels of sample line, a 6-pixel gap and its caption. It moves to a new
        // row if it would cross the right margin, unless it is the first in its row, so a very
        // narrow widget gets no empty rows.
        for (std::size_t n = 0; n < legend.size(); ++n) {
            const double entry = 30 + metrics.horizontalAdvance(legend[n].second);
            if (x > 0 && left + x + entry > width() - 6) {
                x = 0;
                y += line + 4;
            }
            legend_at[n] = QPointF(x, y);
            x += entry + 24;
        }
        legend_height = y + line;
    }
    // Adds up the tick labels, the time axis title, the legend and their gaps. With a line height
    // of 15 and one legend row this is 4+15+4+15+10+15+6 = 69. The drawing code below repeats
    // these distances, so change them together.
    const double bottom = std::ceil(4 + line + 4 + line + 10 + legend_height + 6);
    // The lower bound of 10 keeps the area's size positive when the margins use up the widget.
    const QRectF area(left, top, std::max(10.0, width() - left - right),
                      std::max(10.0, height() - top - bottom));

    const auto x_of = [&](double t) { return area.left() + t / period * area.width(); };
    // Maps the first tick to the bottom edge and the last to the top; pixel coordinates grow
    // downwards, hence the subtraction. With ticks from 0 to 400 and a height of 200, 100 V lies
    // 50 pixels above the bottom.
    const auto volt_y = [&](double v) {
        return area.bottom() -
               (v - volt_ticks.front()) / (volt_ticks.back() - volt_ticks.front()) * area.height();
    };
    const auto current_y = [&](double i) {
        return area.bottom() - (i - current_ticks.front()) /
                                   (current_ticks.back() - current_ticks.front()) * area.height();
    };

    // Grid, ticks and their labels.
    painter.setPen(QPen(grid, 1));
    // Time ticks are in milliseconds and x_of expects seconds, hence the division by 1000 here and
    // at the labels.
    for (const double t : time_ticks) {
        const double x = Snap(x_of(t / 1000));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    // Horizontal grid lines follow the voltage ticks only; the current ticks have their own
    // spacing and get labels without lines.
    for (const double v : volt_ticks) {
        const double y = Snap(volt_y(v));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    painter.setPen(text);
    for (const double t : time_ticks) {
        const double x = x_of(t / 1000);
        painter.drawText(QRectF(x - 50, area.bottom() + 4, 100, line),
                         Qt::AlignHCenter | Qt::AlignTop, TickText(t, separator_));
    }
    for (const double v : volt_ticks) {
        const double y = volt_y(v);
        painter.drawText(QRectF(area.left() - 6 - volt_width, y - line / 2, volt_width, line),
                         Qt::AlignRight | Qt::AlignVCenter, TickText(v, separator_));
    }
    // The current's labels and axis title take the diode trace's colour, which shows which curve
    // belongs to the right axis.
    painter.setPen(traces.diode);
    for (const double i : current_ticks) {
        const double y = current_y(i);
        painter.drawText(QRectF(area.right() + 6, y - line / 2, current_width, line),
                         Qt::AlignLeft | Qt::AlignVCenter, TickText(i, separator_));
    }

    // Axis titles.
    painter.setPen(text);
    painter.drawText(QRectF(area.left(), area.bottom() + 4 + line + 4, area.width(), line),
                     Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8("时间 / ms"));
    painter.save();
    // Moves the origin to the title's centre before rotating, so the rectangle is centred on zero
    // and its width runs along the area's height. The surrounding save and restore undo the
    // transform.
    painter.translate(6 + line / 2, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, -line / 2, area.height(), line), Qt::AlignCenter,
                     QString::fromUtf8("电压 / V"));
    painter.restore();
    painter.save();
    painter.setPen(traces.diode);
    painter.translate(width() - 6 - line / 2, area.center().y());
    painter.rotate(90);
    painter.drawText(QRectF(-area.height() / 2, -line / 2, area.height(), line), Qt::AlignCenter,
                     QString::fromUtf8("电流 / A"));
    painter.restore();

    // The traces, inside the frame.
    const auto trace = [&](const QColor& colour, auto value, auto y_of) {
        QPainterPath path;
        path.moveTo(x_of(points_.front().time), y_of(value(points_.front())));
        for (std::size_t k = 1; k < points_.size(); ++k) {
            path.lineTo(x_of(points_[k].time), y_of(value(points_[k])));
        }
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    };
    painter.save();
    // The clip is one pixel larger than the area, leaving some room for lines along its edge. It
    // also cuts off dashed extremes that fall outside the axis, whose range comes from the samples
    // rather than the figures.
    painter.setClipRect(area.adjusted(-1, -1, 1, 1));
    trace(
        traces.source, [](const auto& p) { return p.source_voltage[0]; }, volt_y);
    trace(
        traces.diode, [](const auto& p) { return p.diode_current; }, current_y);
    // Drawn last of the three, so the load voltage lies on top where curves cross.
    trace(
        traces.load, [](const auto& p) { return p.load_voltage; }, volt_y);
    // The load voltage's extremes as the figures give them.
    painter.setPen(QPen(traces.load, 1, Qt::DashLine));
    for (const double v : {figures_.load_voltage_max, figures_.load_voltage_min}) {
        const double y = Snap(volt_y(v));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    painter.restore();

    painter.setPen(QPen(frame, 1));
    painter.setBrush(Qt::NoBrush);
    // Taking the difference of the floored edges puts the far sides on pixel middles too. With
    // left at 50 and right at 610.4, the frame runs from 50.5 to 610.5.
    painter.drawRect(QRectF(Snap(area.left()), Snap(area.top()),
                            std::floor(area.right()) - std::floor(area.left()),
                            std::floor(area.bottom()) - std::floor(area.top())));

    // The legend below the time axis.
    const double legend_top = area.bottom() + 4 + line + 4 + line + 10;
    for (std::size_t n = 0; n < legend.size(); ++n) {
        const auto& [colour, caption] = legend[n];
        const double x = area.left() + legend_at[n].x();
        const double y = legend_top + legend_at[n].y();
        const double middle = Snap(y + line / 2);
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(x, middle), QPointF(x + 24, middle));
        painter.setPen(text);
        painter.drawText(QRectF(x + 30, y, metrics.horizontalAdvance(caption) + 2, line),
                         Qt::AlignLeft | Qt::AlignVCenter, caption);
    }
}

}  // namespace korvan

// The waveform of a capacitor-input design: one period of its steady state,
// or its start-up from switching on, drawn with QPainter under its title,
// load and source voltage on the left axis, the current of one diode on the
// right, a legend below. Drawn as vectors at whatever density the screen
// has, in the colours of the widget's palette.
#pragma once

#include <QString>
#include <QWidget>
#include <string_view>
#include <vector>

#include "design.h"

namespace korvan {

// A text for people: every "." of a machine text becomes the separator.
QString PeopleText(std::string_view text, char separator);

// A value for people as design::FormatValue writes it (four significant
// digits, the SI prefix, a space and the unit; ratios and angles plain),
// with the people's decimal separator: "14.62 V", "2,2 mF", "36.91°".
QString PeopleValue(double value, std::string_view unit, char separator);

// Round tick values covering [low, high]: about five steps of 1, 2 or 5 times
// a power of ten, the first at or below low and the last at or above high.
// The two ends are the axis's range. At least two values.
std::vector<double> PlotTicks(double low, double high);

class TDesignPlot : public QWidget {
    Q_OBJECT
  public:
    explicit TDesignPlot(QWidget* parent = nullptr);

    // Shows a period: its samples (from design::SampleWaveform, at least two)
    // and the design's figures, whose load voltage extremes are marked and
    // whose peak diode current is the one told in words (the samples may
    // fall either side of the peak). Numbers are written with separator.
    void SetWaveform(std::vector<design::WaveformPoint> points, const design::Figures& figures,
                     char separator);

    // Shows a start-up from switching on with the capacitor empty: its
    // samples (from design::SampleStartUp, at least two) over `span` seconds
    // from the switch-on, and the design's figures, whose steady load voltage
    // extremes are marked and whose switch-on figures are told in words.
    void SetStartUp(std::vector<design::WaveformPoint> points, double span,
                    const design::Figures& figures, char separator);

    // The title above the axes, which says what the plot shows (the steady
    // state's period, the switch-on); also the plot's accessible name.
    void SetTitle(const QString& title);
    const QString& Title() const { return title_; }

    const std::vector<design::WaveformPoint>& Points() const { return points_; }
    // The time the plot spans, s: the period, or the start-up's span.
    double Span() const { return span_; }
    bool IsStartUp() const { return start_up_; }

    // What the plot shows in words (the period or the start-up, the ranges
    // of its traces); also the plot's accessible description. Empty before
    // the first waveform.
    QString Summary() const { return summary_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Paint();
    void UpdateSummary();

    std::vector<design::WaveformPoint> points_;
    design::Figures figures_;
    char separator_ = '.';
    double span_ = 0;
    bool start_up_ = false;
    QString title_;
    QString summary_;
};

}  // namespace korvan

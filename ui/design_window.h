// The design window of the korvan-rectifier-design program: a rectifier with
// a smoothing capacitor, worked out as one types. The form is built from the
// design form's description (pages/design_form.h): the circuits, every input
// with its caption, unit, default text and choice, the figures and the
// keyboard order. Each change forms the request of `rectcalc design --jsonl`
// from the texts as typed and answers it with the batch protocol's own
// functions, so that the window's figures are rectcalc's; what the protocol
// says in English (a rejected text, a design that cannot be done, the
// answer's notes) the window says in Chinese (PeopleMessage).
//
// The layout is made for a laptop's screen of 1366 x 768: the form scrolls
// in a pane of its own above its buttons, the figures table beside it has
// the window's height, so that every figure that chooses a part shows
// without scrolling, and the two plots stand on the right.
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QString>
#include <QTableWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design.h"
#include "design_plot.h"

namespace korvan {

namespace pages {
struct DesignCircuit;
struct DesignOption;
enum class DesignChoice : unsigned char;
}  // namespace pages

// A message of the design library or the batch protocol for people, in the
// window's language. A message that names inputs or figures by their keys
// ("cap: ...", "cap, ripple: ...", "surge_current_peak, surge_i2t: ...")
// names them by their captions in the form (pages/design_form.h), and its
// rest is put into Chinese by a table of the messages' patterns: "电容：
// “22x”不是有效的数值". A rest that no pattern knows follows the captions
// in English, so that nothing is lost.
QString PeopleMessage(std::string_view message);

// The figures table; the copy keys (Ctrl+C) copy the whole table through
// the window, as the copy button does, rather than one cell.
class TFigureTable : public QTableWidget {
    Q_OBJECT
  public:
    explicit TFigureTable(QWidget* parent);
    std::function<void()> on_copy;
    // The width a column's header and cells need.
    int ContentWidth(int column) const;
    // Gives each column the width it needs and shares the room left among
    // the values' columns (all but the first, of the captions); done again
    // whenever the table's viewport changes its size.
    void SpreadColumns();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The circuit's diagram, drawn as vectors at the screen's density, at the
// drawing's size (scaled down to a height of at most 210 pixels); its size
// changes with the circuit alone.
class TDiagramView : public QWidget {
    Q_OBJECT
  public:
    explicit TDiagramView(QWidget* parent);
    void SetCircuit(std::size_t index);  // into pages::kDesignCircuits
    // Its size with a circuit's diagram.
    static QSize SizeOf(std::size_t index);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::size_t index_ = 0;
};

class TFrmDesign : public QMainWindow {
    Q_OBJECT
  public:
    // The window's title; also the menu entry's name.
    static constexpr const char* kTitle = "Korvan电容滤波设计";
    // The title of the plot of the steady state's period.
    static constexpr const char* kSteadyPlotTitle = "稳态一个周期";

    explicit TFrmDesign(QWidget* parent = nullptr);

    // One input's controls, by design::Field.
    struct InputControls {
        QWidget* row = nullptr;  // edit, unit and message together
        QLabel* caption = nullptr;
        QLineEdit* edit = nullptr;
        QLabel* unit = nullptr;
        QLabel* message = nullptr;  // why its text was rejected; hidden otherwise
        // The option that shows it alone (the supply's, the capacitor's, ...);
        // none for an input always shown or shown with others.
        QRadioButton* option = nullptr;
    };

    QComboBox* circuit() const { return circuit_; }
    // The button of an option, and the box of a choice, by their places in
    // pages::kDesignOptions and pages::kDesignChoices.
    QRadioButton* option(std::size_t index) const { return options_[index]; }
    QGroupBox* choiceBox(std::size_t index) const { return choice_boxes_[index]; }
    const InputControls& input(design::Field field) const {
        return inputs_[static_cast<std::size_t>(field)];
    }
    // The scrolled form; the buttons below it stay in view.
    QScrollArea* formScrollArea() const { return form_scroll_; }
    QWidget* diagram() const { return diagram_; }
    QTableWidget* figures() const { return figures_; }
    QLabel* status() const { return status_; }
    QLabel* notice() const { return notice_; }
    // The answer's notes under the figures table; hidden when it has none.
    QLabel* notes() const { return notes_; }
    TDesignPlot* plot() const { return plot_; }
    // The start-up from switching on with the capacitor empty, below it.
    TDesignPlot* startUpPlot() const { return start_up_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* csvButton() const { return csv_; }
    QPushButton* openButton() const { return open_; }
    QPushButton* saveButton() const { return save_; }

    // The design's request as the fields hold it: the circuit and every
    // input the chosen options show (but an optional one left empty), with
    // their texts as typed, as one line of
    // `rectcalc design --jsonl`: {"kind": "bridge", "volt": "12", ...}.
    std::string RequestLine() const;
    // The same with the people's decimal separator written as "." in the
    // texts: the line of a design file, which rectcalc reads as it is.
    std::string PortableRequestLine() const;

    // The design shown: the answer of the last request that had one, and
    // that request. Empty until a request is answered.
    const std::optional<design::Answer>& ShownAnswer() const { return shown_answer_; }
    const std::string& ShownRequest() const { return shown_request_; }

    // The inputs and figures of the design shown as tab-separated lines for
    // a spreadsheet: a header row, the circuit, each input given (its text as
    // typed, its unit), the values found (sized, or the nameplate's model)
    // and every figure of the answer (the shortest text of its number, with
    // the people's separator; the E12 design's beside it when the capacitor
    // was sized, the low and high mains' with a tolerance, and with both the
    // E12 design's at the low and the high mains; a figure the answer has no
    // number for, the words its cell shows). Empty before the first design.
    QString TableText() const;
    void CopyTable();

    // What the buttons do after their file dialogs. Each returns the problem
    // in the window's words ("d.json：电路：缺少此项"), or an empty text when
    // done.
    QString OpenDesignFile(const QString& path);
    QString SaveDesignFile(const QString& path) const;
    QString SaveWaveformCsv(const QString& path) const;

    // The people's decimal separator, read from the user's regional settings
    // as the report window reads it: figures are shown with it, default texts
    // written with it, and typed texts may use it besides ".".
    char DecimalSeparator() const { return separator_; }
    void SetDecimalSeparator(char separator);

    // The window's first size on a screen whose free area (less the task
    // bar) is `free`: as large as the figures want, with room for the
    // window's frame, and never below `minimum`.
    static QSize DefaultSize(const QSize& free, const QSize& minimum);

    // Points of the plotted period, and of the waveform file (as `rectcalc
    // design --waveform` writes by default).
    static constexpr std::size_t kPlotPoints = 600;
    static constexpr std::size_t kCsvPoints = 1000;
    // Points of the plotted start-up: as dense as the period's, over all its
    // periods.
    static std::size_t StartUpPoints();

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    QWidget* CreateForm();
    QWidget* CreateResults();
    QWidget* CreatePlots();
    // The window's first size and place: as large as the figures want, within
    // the screen's free area with room for the window's frame.
    void PlaceOnScreen();
    void SetTabOrder();
    void ConnectControls();

    // Shows the inputs that the circuit and the choices leave in the form.
    void ShowChoices();
    // Works out the design of the fields and shows it; a rejected text
    // marks its field, any other problem goes to the status line, and the
    // figures of the last good design stay.
    void Recalculate();
    void ShowAnswer(const design::Answer& answer);
    void MarkField(std::optional<design::Field> field, const QString& message);
    void FillFigures();
    void SetStatus(const QString& text);
    void SetNotice(const QString& text);

    std::size_t CircuitIndex() const;
    // The chosen option of a choice, by its place in pages::kDesignChoices.
    const pages::DesignOption& Chosen(std::size_t choice) const;
    // Whether the chosen options show a choice, and an input; whether an
    // input goes into the request (shown, and given if optional).
    bool IsShown(pages::DesignChoice choice) const;
    bool IsShown(design::Field field) const;
    bool IsSent(design::Field field) const;
    std::string BuildRequest(bool portable) const;

    // Sets the form from a request object; returns the problem, or empty.
    // unknown receives the names of the members the request does not have.
    QString ApplyRequest(std::string_view text, std::vector<std::string>& unknown);

    void OpenDesign();
    void SaveDesign();
    void SaveCsv();
    // The design and the window's place kept by SaveSettings at the last
    // close; RestoreDesign returns whether a design was put into the form.
    bool RestoreDesign();
    void RestoreGeometry();
    void SaveSettings() const;

    char separator_;
    QScrollArea* form_scroll_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QFormLayout* form_layout_ = nullptr;
    QComboBox* circuit_ = nullptr;
    TDiagramView* diagram_ = nullptr;
    std::vector<QGroupBox*> choice_boxes_;  // by pages::kDesignChoices
    std::vector<QButtonGroup*> choice_groups_;
    std::vector<QRadioButton*> options_;  // by pages::kDesignOptions
    std::array<InputControls, design::kFieldCount> inputs_{};
    QLabel* hint_ = nullptr;
    TFigureTable* figures_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* notes_ = nullptr;
    TDesignPlot* plot_ = nullptr;
    TDesignPlot* start_up_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* csv_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* save_ = nullptr;

    bool applying_ = false;  // while a request is put into the fields
    std::optional<design::Field> marked_;
    std::optional<design::Answer> shown_answer_;
    std::string shown_request_;
    // The circuit and the inputs of the design shown, texts as typed.
    std::size_t shown_circuit_ = 0;
    std::vector<std::pair<design::Field, QString>> shown_inputs_;
};

}  // namespace korvan

// The design window's figures table: its rows and columns from the answer,
// and the table copied as text.
#include "design_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <limits>
#include <variant>

#include "application.h"
#include "design_file.h"
#include "design_form.h"
#include "design_json.h"
#include "design_window_parts.h"
#include "images/application_icon.h"
#include "images/circuit_diagrams.h"
#include "json_reader.h"
#include "json_writer.h"
#include "numeric_text.h"
#include "page_description.h"
#include "value_text.h"

namespace korvan {

using namespace design_window;

// ---- The figures table -----------------------------------------------------

TFigureTable::TFigureTable(QWidget* parent) : QTableWidget(parent) {}

int TFigureTable::ContentWidth(int column) const {
    return std::max(horizontalHeader()->sectionSizeHint(column), sizeHintForColumn(column));
}

void TFigureTable::SpreadColumns() {
    const int count = columnCount();
    if (count < 2) {
        return;
    }
    QHeaderView* header = horizontalHeader();
    int total = 0;
    for (int c = 0; c < count; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        total += ContentWidth(c);
    }
    // Each column as wide as its head and cells need (the heads of the
    // mains' columns are wider than their numbers); the room left is shared
    // by the values' columns alike.
    const int values = count - 1;
    const int extra = std::max(0, viewport()->width() - total);
    for (int c = 0; c < count; ++c) {
        const int share = c == 0 ? 0 : extra / values + (c <= extra % values ? 1 : 0);
        header->resizeSection(c, ContentWidth(c) + share);
    }
}

void TFigureTable::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    GuardEvent([this] { SpreadColumns(); });
}

void TFigureTable::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && on_copy) {
        GuardEvent(on_copy);
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

namespace {

// The rows of the figures table of an answer: what the design found where
// the request (its inputs, by field) asks for it, then every figure that
// any design of the answer has; each with the nominal value, and the E12
// design's, the low and the high mains' and the E12 design's at both ends
// where the answer has them (NaN in a column without a number).
struct FigureRow {
    std::string_view key;  // the figure's; empty for what the design found
    std::string_view caption;
    std::string_view unit;
    double value = 0;
    std::optional<double> e12;
    std::optional<double> low;
    std::optional<double> high;
    std::optional<double> e12_low;
    std::optional<double> e12_high;
};

// The designs of an answer that stand in the table's columns: the nominal
// one first.
std::vector<const design::Solution*> ColumnSolutions(const design::Answer& answer) {
    std::vector<const design::Solution*> solutions = {&answer.solution};
    if (answer.cap_sized) {
        solutions.push_back(&answer.e12_solution);
    }
    for (const std::optional<design::MainsEnd>* end : {&answer.low_mains, &answer.high_mains}) {
        if (*end) {
            solutions.push_back(&(*end)->solution);
            if (answer.cap_sized) {
                solutions.push_back(&(*end)->e12_solution);
            }
        }
    }
    return solutions;
}

std::vector<FigureRow> FigureRows(const design::Answer& answer, pages::DesignFieldSet asked) {
    std::vector<FigureRow> rows;
    const double none = std::numeric_limits<double>::quiet_NaN();
    const bool mains = answer.low_mains && answer.high_mains;
    for (const pages::DesignSizedRow& sized : pages::kDesignSizedRows) {
        if ((sized.asked_by & asked) == 0) {
            continue;
        }
        if (const std::optional<double> value = SizedValue(answer, sized.key)) {
            FigureRow row;
            row.caption = sized.caption;
            row.unit = sized.unit;
            row.value = *value;
            if (answer.cap_sized) {
                row.e12 = SizedValue(answer, sized.e12_key).value_or(none);
            }
            if (mains) {
                row.low = none;
                row.high = none;
                if (answer.cap_sized) {
                    row.e12_low = none;
                    row.e12_high = none;
                }
            }
            rows.push_back(row);
        }
    }
    const std::vector<const design::Solution*> solutions = ColumnSolutions(answer);
    for (const pages::DesignFigure& info : pages::kDesignFigures) {
        // An optional figure may be left out of one design and not of
        // another (the regulator out of regulation at low mains alone): its
        // row shows where any column has it.
        if (std::none_of(solutions.begin(), solutions.end(), [&](const design::Solution* s) {
                return design::HasFigure(s->figures, info);
            })) {
            continue;
        }
        double design::Figures::*member = info.member;
        FigureRow row;
        row.key = info.key;
        row.caption = info.caption;
        row.unit = info.unit;
        row.value = answer.solution.figures.*member;
        if (answer.cap_sized) {
            row.e12 = answer.e12_solution.figures.*member;
        }
        if (mains) {
            row.low = answer.low_mains->solution.figures.*member;
            row.high = answer.high_mains->solution.figures.*member;
            if (answer.cap_sized) {
                row.e12_low = answer.low_mains->e12_solution.figures.*member;
                row.e12_high = answer.high_mains->e12_solution.figures.*member;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// An end of the mains for people: "−10 %", "+7,5 %", "0 %".
QString MainsEndText(double percent, char separator) {
    const QString number = PeopleText(design::FormatPlain(std::fabs(percent)), separator);
    const QString sign = percent < 0   ? QString::fromUtf8("−")
                         : percent > 0 ? QStringLiteral("+")
                                       : QString();
    return sign + number + QStringLiteral(" %");
}

// The mains tolerance among the inputs of the design shown, read as the
// request read it; nothing where there is none.
std::optional<design::MainsTolerance> ShownTolerance(
    const std::vector<std::pair<Field, QString>>& inputs, char separator) {
    for (const auto& [field, text] : inputs) {
        if (field != Field::mains_tolerance) {
            continue;
        }
        try {
            return design::ParseMainsTolerance(Std(text.trimmed()),
                                               separator == '.' ? '\0' : separator);
        } catch (const design::DesignError&) {
            return std::nullopt;  // never: the design shown read it
        }
    }
    return std::nullopt;
}

pages::DesignFieldSet FieldsOf(const std::vector<std::pair<Field, QString>>& inputs) {
    pages::DesignFieldSet fields = 0;
    for (const auto& input : inputs) {
        fields |= pages::FieldBit(input.first);
    }
    return fields;
}

}  // namespace

void TFrmDesign::FillFigures() {
    if (!shown_answer_) {
        return;
    }
    const design::Answer& answer = *shown_answer_;
    const bool mains = answer.low_mains && answer.high_mains;
    const pages::DesignColumns& columns =
        answer.cap_sized ? pages::kDesignSizedColumns : pages::kDesignGivenColumns;
    QStringList headers = {Utf8(columns.item)};
    if (mains) {
        // The ends of the mains as the request gives them, on a line of
        // their own below the caption, which keeps the columns narrow:
        // "低电网电压" over "−10 %". The E12 capacitor's design at the ends
        // stands either side of its own column.
        const pages::DesignMainsColumns& ends = pages::kDesignMainsColumns;
        const std::optional<design::MainsTolerance> tolerance =
            ShownTolerance(shown_inputs_, separator_);
        const auto with_end = [&](std::string_view caption, bool low) {
            return tolerance ? Utf8(caption) + QLatin1Char('\n') +
                                   MainsEndText(low ? tolerance->low : tolerance->high, separator_)
                             : Utf8(caption);
        };
        headers << with_end(ends.low, true) << Utf8(ends.nominal) << with_end(ends.high, false);
        if (answer.cap_sized) {
            headers << with_end(ends.e12_low, true) << Utf8(columns.e12)
                    << with_end(ends.e12_high, false);
        }
    } else {
        headers << Utf8(columns.value);
        if (answer.cap_sized) {
            headers << Utf8(columns.e12);
        }
    }
    const std::vector<FigureRow> rows = FigureRows(answer, FieldsOf(shown_inputs_));
    figures_->setColumnCount(static_cast<int>(headers.size()));
    figures_->setHorizontalHeaderLabels(headers);
    figures_->setRowCount(static_cast<int>(rows.size()));
    const auto cell = [this](int row, int column, const QString& text, bool number) {
        QTableWidgetItem* item = figures_->item(row, column);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            figures_->setItem(row, column, item);
        }
        item->setText(text);
        item->setTextAlignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                      : Qt::AlignLeft | Qt::AlignVCenter);
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const FigureRow& figure = rows[r];
        const int row = static_cast<int>(r);
        // A value the answer cannot give as a number (an unbounded surge, a
        // start-up that did not settle, a regulator out of regulation) says
        // why in its place.
        const auto people = [&](std::optional<double> value) {
            return value && std::isfinite(*value) ? PeopleValue(*value, figure.unit, separator_)
                                                  : Utf8(pages::NoNumberText(figure.key));
        };
        int column = 0;
        cell(row, column++, Utf8(figure.caption), false);
        if (mains) {
            cell(row, column++, people(figure.low), true);
        }
        cell(row, column++, people(figure.value), true);
        if (mains) {
            cell(row, column++, people(figure.high), true);
        }
        if (mains && answer.cap_sized) {
            cell(row, column++, people(figure.e12_low), true);
        }
        if (answer.cap_sized) {
            cell(row, column++, people(figure.e12), true);
        }
        if (mains && answer.cap_sized) {
            cell(row, column++, people(figure.e12_high), true);
        }
    }
    // The answer's notes, each figure by its caption.
    QStringList notes;
    for (const std::string& note : answer.notes) {
        notes << QStringLiteral("• ") + PeopleMessage(note);
    }
    notes_->setText(notes.isEmpty() ? QString()
                                    : Utf8(pages::kDesignNotesCaption) + QString::fromUtf8("：\n") +
                                          notes.join(QLatin1Char('\n')));
    notes_->setAccessibleName(notes_->text().isEmpty() ? Utf8(pages::kDesignNotesCaption)
                                                       : notes_->text());
    notes_->setVisible(!notes.isEmpty());
    // Every column as wide as it needs, the values' columns sharing the
    // rest; the table never narrower than all of them, so that it has no
    // horizontal scrolling.
    int needed = 2 * figures_->frameWidth() + figures_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < figures_->columnCount(); ++c) {
        needed += figures_->ContentWidth(c);
    }
    figures_->setMinimumWidth(needed);
    figures_->SpreadColumns();
}

QString TFrmDesign::TableText() const {
    if (!shown_answer_) {
        return {};
    }
    const design::Answer& answer = *shown_answer_;
    const bool sized = answer.cap_sized;
    const bool mains = answer.low_mains && answer.high_mains;
    QStringList lines;
    // Item, value and unit, then the E12 design's and the mains' columns
    // where the answer has them, and with both the E12 design's at the ends.
    const auto add = [&](QStringList cells, const QStringList& e12, const QStringList& ends,
                         const QStringList& e12_ends) {
        if (sized) {
            cells << e12;
        }
        if (mains) {
            cells << ends;
        }
        if (sized && mains) {
            cells << e12_ends;
        }
        lines << cells.join(QLatin1Char('\t'));
    };
    const auto& copied = pages::kDesignCopiedColumns;
    add({Utf8(copied[0]), Utf8(copied[1]), Utf8(copied[2])}, {Utf8(copied[3])},
        {Utf8(copied[4]), Utf8(copied[5])}, {Utf8(copied[6]), Utf8(copied[7])});
    // The circuit and the inputs have no E12 or mains values.
    lines << QStringList{
        Utf8(pages::kDesignCircuitCaption),
        Utf8(kDesignCircuits[shown_circuit_].caption),
        {}}.join(QLatin1Char('\t'));
    for (const auto& [field, text] : shown_inputs_) {
        lines << QStringList{Utf8(InputOf(field).name), text, Utf8(InputOf(field).unit)}.join(
            QLatin1Char('\t'));
    }
    for (const FigureRow& row : FigureRows(answer, FieldsOf(shown_inputs_))) {
        // A figure the answer has no number for carries the words of its
        // cell; a value no column has (a sized row's) stays empty.
        const auto plain = [&](std::optional<double> value) {
            if (value && std::isfinite(*value)) {
                return PlainNumber(*value, separator_);
            }
            const std::string_view text = pages::NoNumberText(row.key);
            return value && !row.key.empty() && text != pages::kDesignNoValueText ? Utf8(text)
                                                                                  : QString();
        };
        add({Utf8(row.caption), plain(row.value), Utf8(row.unit)}, {plain(row.e12)},
            {plain(row.low), plain(row.high)}, {plain(row.e12_low), plain(row.e12_high)});
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TFrmDesign::CopyTable() {
    const QString text = TableText();
    if (text.isEmpty()) {
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    SetStatus(QString::fromUtf8("已复制表格。"));
}

}  // namespace korvan

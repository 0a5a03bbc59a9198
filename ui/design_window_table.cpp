// The design window's figures table: the answer's table (pages/design_answer.h)
// shown, and copied as text.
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
#include "design_answer.h"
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

}  // namespace

void TFrmDesign::FillFigures() {
    if (!shown_answer_) {
        return;
    }
    const design::Answer& answer = *shown_answer_;
    const pages::AnswerTable table = pages::MakeAnswerTable(answer, separator_);
    // The ends of the mains as the request gives them, on a line of their
    // own below the caption, which keeps the columns narrow: "低电网电压"
    // over "−10 %".
    const std::optional<design::MainsTolerance> tolerance =
        ShownTolerance(shown_inputs_, separator_);
    QStringList headers = {Utf8(table.item_caption)};
    for (const pages::AnswerColumn& column : table.columns) {
        const bool low = column.kind == pages::AnswerColumnKind::low_mains ||
                         column.kind == pages::AnswerColumnKind::e12_low_mains;
        const bool high = column.kind == pages::AnswerColumnKind::high_mains ||
                          column.kind == pages::AnswerColumnKind::e12_high_mains;
        QString head = Utf8(column.caption);
        if (tolerance && (low || high)) {
            head += QLatin1Char('\n') +
                    MainsEndText(low ? tolerance->low : tolerance->high, separator_);
        }
        headers << head;
    }
    std::vector<const pages::AnswerRow*> rows;
    for (const pages::AnswerRow& row : table.rows) {
        if (!row.caption.empty()) {
            rows.push_back(&row);
        }
    }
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
        const int row = static_cast<int>(r);
        cell(row, 0, Utf8(rows[r]->caption), false);
        // A value the answer cannot give as a number (an unbounded surge, a
        // start-up that did not settle, a regulator out of regulation) says
        // why in its place.
        for (std::size_t c = 0; c < rows[r]->cells.size(); ++c) {
            cell(row, static_cast<int>(c) + 1, Utf8(rows[r]->cells[c].caption_text), true);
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
    const pages::AnswerTable table = pages::MakeAnswerTable(*shown_answer_, separator_);
    QStringList lines;
    // Item, value and unit, then the E12 design's and the mains' columns
    // where the answer has them, and with both the E12 design's at the ends.
    // The circuit and the inputs have no E12 or mains values.
    QStringList heads = {Utf8(table.copied_item_caption)};
    for (const std::size_t c : table.copied_order) {
        heads << Utf8(table.columns[c].copied_caption);
        if (heads.size() == 2) {
            heads << Utf8(table.copied_unit_caption);
        }
    }
    lines << heads.join(QLatin1Char('\t'));
    lines << QStringList{
        Utf8(pages::kDesignCircuitCaption),
        Utf8(kDesignCircuits[shown_circuit_].caption),
        {}}.join(QLatin1Char('\t'));
    for (const auto& [field, text] : shown_inputs_) {
        lines << QStringList{Utf8(InputOf(field).name), text, Utf8(InputOf(field).unit)}.join(
            QLatin1Char('\t'));
    }
    // A figure the answer has no number for carries the words of its cell;
    // a value no column has (a sized row's) stays empty.
    for (const pages::AnswerRow& row : table.rows) {
        if (row.caption.empty()) {
            continue;
        }
        QStringList cells = {Utf8(row.caption)};
        for (const std::size_t c : table.copied_order) {
            cells << Utf8(row.cells[c].plain_text);
            if (cells.size() == 2) {
                cells << Utf8(row.unit);
            }
        }
        lines << cells.join(QLatin1Char('\t'));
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

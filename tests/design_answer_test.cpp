// The table of a design's answer: its columns by the answer's designs, in
// the figures table's order and in the copied table's; what the design found
// above the figures, each in the columns of its own design; and the cells'
// texts for the figures table, for rectcalc and for a copy. The renderers'
// outputs are held byte for byte by their own tests; these hold what the
// table gives each of them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "design.h"
#include "design_answer.h"
#include "design_form.h"
#include "value_text.h"

namespace korvan::pages {
namespace {

using Kind = AnswerColumnKind;
using Cell = AnswerCellKind;

design::Request Bridge() {
    design::Request request;
    request.circuit = design::Circuit::bridge;
    request.volt = 12;
    request.winding_resistance = 0.3;
    request.cap = 2200e-6;
    request.res = 47;
    return request;
}

const AnswerRow* FindRow(const AnswerTable& table, std::string_view key, bool figure) {
    for (const AnswerRow& row : table.rows) {
        if (row.key == key && row.figure == figure) {
            return &row;
        }
    }
    return nullptr;
}

TEST(DesignAnswer, ColumnsAndFoundRowsFollowTheAnswer) {
    struct Case {
        std::string_view name;
        design::Request request;
        std::vector<Kind> columns;
        std::vector<std::size_t> copied_order;
        std::vector<std::string_view> found;  // the keys of the rows before the figures
    };
    design::Request sized = Bridge();
    sized.cap.reset();
    sized.ripple = 0.5;
    design::Request mains = Bridge();
    mains.mains_low = -15;
    mains.mains_high = 10;
    design::Request sized_mains = sized;
    sized_mains.mains_low = -10;
    sized_mains.mains_high = 10;
    design::Request target = Bridge();
    target.volt.reset();
    target.target_voltage = 15;
    // The nameplate with a sized capacitor: the capacitor stands before the
    // nameplate's model, which rectcalc alone prints first, with the rated
    // current.
    design::Request nameplate = sized_mains;
    nameplate.volt.reset();
    nameplate.winding_resistance.reset();
    nameplate.rated_volt = 15;
    nameplate.rated_va = 30;
    nameplate.regulation = 20;
    const Case cases[] = {
        {"given", Bridge(), {Kind::nominal}, {0}, {}},
        {"sized", sized, {Kind::nominal, Kind::e12}, {0, 1}, {"cap"}},
        {"mains", mains, {Kind::low_mains, Kind::nominal, Kind::high_mains}, {1, 0, 2}, {}},
        {"sized at the mains",
         sized_mains,
         {Kind::low_mains, Kind::nominal, Kind::high_mains, Kind::e12_low_mains, Kind::e12,
          Kind::e12_high_mains},
         {1, 4, 0, 2, 3, 5},
         {"cap"}},
        {"target", target, {Kind::nominal}, {0}, {"volt"}},
        {"nameplate",
         nameplate,
         {Kind::low_mains, Kind::nominal, Kind::high_mains, Kind::e12_low_mains, Kind::e12,
          Kind::e12_high_mains},
         {1, 4, 0, 2, 3, 5},
         {"cap", "volt", "winding_resistance", "rated_current"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const design::Answer answer = design::Design(c.request);
        const AnswerTable table = MakeAnswerTable(answer, '.');
        std::vector<Kind> kinds;
        for (const AnswerColumn& column : table.columns) {
            kinds.push_back(column.kind);
            EXPECT_EQ(column.e12, column.kind == Kind::e12 || column.kind == Kind::e12_low_mains ||
                                      column.kind == Kind::e12_high_mains);
        }
        EXPECT_EQ(kinds, c.columns);
        EXPECT_EQ(table.copied_order, c.copied_order);
        std::vector<std::string_view> found;
        bool figures_begun = false;
        for (const AnswerRow& row : table.rows) {
            ASSERT_EQ(row.cells.size(), table.columns.size()) << row.key;
            if (!row.figure) {
                EXPECT_FALSE(figures_begun) << row.key;
                found.push_back(row.key);
            }
            figures_begun = figures_begun || row.figure;
        }
        EXPECT_EQ(found, c.found);
        // What the design found as one value is the nominal design's alone.
        for (const AnswerRow& row : table.rows) {
            if (!row.single) {
                continue;
            }
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                EXPECT_EQ(row.cells[i].kind,
                          table.columns[i].kind == Kind::nominal ? Cell::number : Cell::none)
                    << row.key;
            }
        }
    }
}

TEST(DesignAnswer, TheSizedCapacitorStandsInItsOwnColumnsAndRepeatsAtTheEnds) {
    design::Request request = Bridge();
    request.cap.reset();
    request.ripple = 0.5;
    request.mains_low = -10;
    request.mains_high = 10;
    const design::Answer answer = design::Design(request);
    const AnswerTable table = MakeAnswerTable(answer, ',');
    const AnswerRow* cap = FindRow(table, "cap", false);
    ASSERT_NE(cap, nullptr);
    EXPECT_FALSE(cap->single);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const AnswerColumn& column = table.columns[i];
        const AnswerCell& cell = cap->cells[i];
        const double value = column.e12 ? answer.e12_cap : answer.inputs.cap;
        const std::string people = design::FormatValue(value, "F", 4, ',');
        const bool own = column.kind == Kind::nominal || column.kind == Kind::e12;
        SCOPED_TRACE(column.label);
        EXPECT_EQ(cell.kind, own ? Cell::number : Cell::repeated);
        EXPECT_EQ(cell.value, value);
        EXPECT_EQ(cell.label_text, people);
        EXPECT_EQ(cell.caption_text, own ? people : std::string(kDesignNoValueText));
        EXPECT_EQ(cell.plain_text.empty(), !own);
    }
    // The plain text is the shortest one of the double, with the separator.
    std::string plain = design::FormatPlain(answer.e12_cap);
    for (char& c : plain) {
        c = c == '.' ? ',' : c;
    }
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].kind == Kind::e12) {
            EXPECT_EQ(cap->cells[i].plain_text, plain);
        }
    }
}

TEST(DesignAnswer, AFigureWithoutANumberSaysWhyInEachLanguage) {
    // No resistance in the path: the switch-on surge has no bound.
    design::Request request = Bridge();
    request.winding_resistance = 0;
    request.diode_resistance = 0;
    const AnswerTable table = MakeAnswerTable(design::Design(request), '.');
    const AnswerRow* surge = FindRow(table, "surge_current_peak", true);
    ASSERT_NE(surge, nullptr);
    const AnswerCell& cell = surge->cells[0];
    EXPECT_EQ(cell.kind, Cell::no_number);
    EXPECT_EQ(cell.caption_text, kDesignUnboundedText);
    EXPECT_EQ(cell.plain_text, kDesignUnboundedText);
    EXPECT_EQ(cell.label_text, design::kUnboundedSurgeText);
    // An optional figure the request does not ask for has no row; a figure
    // that is a number has its texts.
    EXPECT_EQ(FindRow(table, "regulator_dissipation", true), nullptr);
    const AnswerRow* average = FindRow(table, "load_voltage_average", true);
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(average->cells[0].kind, Cell::number);
    EXPECT_EQ(average->cells[0].caption_text,
              design::FormatValue(average->cells[0].value, "V", 4, '.'));
}

}  // namespace
}  // namespace korvan::pages

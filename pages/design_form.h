// The design form of a rectifier with a smoothing capacitor, described once as
// data: the circuits it offers, every input with its caption, unit and default
// text and the choice it belongs to, the figures of the answer with their
// captions and units, the columns of the figures table and the keyboard order.
// The web page's design page (its markup and the tables its script works
// from) is written from this description at build time, and the desktop
// program's design window is to be built from it. No Qt and nothing of the web
// here: texts, and the design library's own enumerations for what they name.
//
// The names a request and an answer use come from the design library: an
// input's JSON name is design::FieldKey(field), a circuit's design::CircuitName.
// Texts that hold numbers (default texts, the hint) are written with "." for
// the decimal separator; a front end shows them with the separator in force
// (DefaultText of page_description.h).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "design.h"
#include "page_description.h"

namespace korvan::pages {

// ---- Circuits -----------------------------------------------------------------

struct DesignCircuit {
    design::Circuit circuit;
    std::string_view caption;  // as the report window's tab names it
    std::string_view diagram;  // the diagram's file: the circuit's name and ".svg"
    int diagram_width;         // the diagram's size in pixels
    int diagram_height;
    bool three_phase;  // the line voltage is offered (design::IsThreePhase)
};

// In the order of design::kCircuits; captions and diagram sizes are the
// report window's (kPages), which has the same five circuits in that order.
inline constexpr std::array<DesignCircuit, design::kCircuitCount> kDesignCircuits = {{
    {design::Circuit::half_wave, kPages[0].caption, "half-wave.svg",
     kPages[0].picture.geometry.width, kPages[0].picture.geometry.height, false},
    {design::Circuit::full_wave, kPages[1].caption, "full-wave.svg",
     kPages[1].picture.geometry.width, kPages[1].picture.geometry.height, false},
    {design::Circuit::bridge, kPages[2].caption, "bridge.svg", kPages[2].picture.geometry.width,
     kPages[2].picture.geometry.height, false},
    {design::Circuit::three_phase_half_wave, kPages[3].caption, "three-phase-half-wave.svg",
     kPages[3].picture.geometry.width, kPages[3].picture.geometry.height, true},
    {design::Circuit::three_phase_bridge, kPages[4].caption, "three-phase-bridge.svg",
     kPages[4].picture.geometry.width, kPages[4].picture.geometry.height, true},
}};

// The caption of the list of circuits, and the circuit the form opens with.
inline constexpr std::string_view kDesignCircuitCaption = "电路";
inline constexpr design::Circuit kDesignDefaultCircuit = design::Circuit::bridge;

// ---- Inputs and their choices -------------------------------------------------

// Of the supply one input is given: the secondary voltage, the line voltage
// (three-phase circuits only) or the load voltage to reach. Of the capacitor
// one: its value, or the ripple it must keep to. The other inputs stand alone.
enum class DesignChoice : unsigned char { none, supply, storage };

struct DesignChoiceInfo {
    DesignChoice choice;
    std::string_view name;     // the choice's own name
    std::string_view caption;  // the caption of its options
};

inline constexpr std::array<DesignChoiceInfo, 2> kDesignChoices = {{
    {DesignChoice::supply, "supply", "给定"},
    {DesignChoice::storage, "storage", "滤波电容"},
}};

struct DesignInput {
    design::Field field;       // its JSON name is design::FieldKey(field)
    std::string_view caption;  // the label of its edit
    std::string_view name;     // short: its option in a choice, its row in a copied table
    std::string_view unit;     // the symbol its values are in (design::FieldUnit)
    std::string_view default_text;
    // An optional input left empty takes the design library's default, which
    // this text shows (a hint in the empty edit); empty for an input that
    // must be given.
    std::string_view empty_text;
    DesignChoice choice;  // the first input of a choice is the chosen one at first
    bool three_phase_only;
    std::string_view suggestions;  // values offered for the edit, separated by spaces
};

// One input for each design::Field, in the order of that enumeration.
inline constexpr std::array<DesignInput, design::kFieldCount> kDesignInputs = {{
    {design::Field::volt, "次边电压（有效值）", "次边电压", "V", "12", "", DesignChoice::supply,
     false, ""},
    {design::Field::line_volt, "线电压（有效值）", "线电压", "V", "20.8", "", DesignChoice::supply,
     true, ""},
    {design::Field::target_voltage, "目标负载电压（平均值）", "目标负载电压", "V", "15", "",
     DesignChoice::supply, false, ""},
    {design::Field::freq, "频率", "频率", "Hz", "50", "50", DesignChoice::none, false, "50 60"},
    {design::Field::drop, "二极管压降", "二极管压降", "V", "0.7", "0.7", DesignChoice::none, false,
     ""},
    {design::Field::diode_resistance, "二极管动态电阻", "二极管动态电阻", "Ω", "0.02", "0",
     DesignChoice::none, false, ""},
    {design::Field::winding_resistance, "绕组电阻", "绕组电阻", "Ω", "0.3", "0", DesignChoice::none,
     false, ""},
    {design::Field::cap, "电容", "电容", "F", "2200u", "", DesignChoice::storage, false, ""},
    {design::Field::ripple, "纹波目标（峰峰值）", "纹波目标", "V", "0.5", "", DesignChoice::storage,
     false, ""},
    {design::Field::res, "负载电阻", "负载电阻", "Ω", "47", "", DesignChoice::none, false, ""},
    {design::Field::load_current, "恒流负载", "恒流负载", "A", "1", "", DesignChoice::none, false,
     ""},
    {design::Field::rated_volt, "额定次边电压", "额定次边电压", "V", "15", "", DesignChoice::none,
     false, ""},
    {design::Field::rated_line_volt, "额定线电压", "额定线电压", "V", "26", "",
     DesignChoice::none, false, ""},
    {design::Field::rated_va, "额定容量", "额定容量", "VA", "30", "", DesignChoice::none, false,
     ""},
    {design::Field::rated_current, "额定电流", "额定电流", "A", "2", "", DesignChoice::none, false,
     ""},
    {design::Field::regulation, "电压调整率", "电压调整率", "%", "20", "", DesignChoice::none,
     false, ""},
    {design::Field::no_load_volt, "空载电压", "空载电压", "V", "18", "", DesignChoice::none, false,
     ""},
    {design::Field::mains_tolerance, "电网电压容差", "电网电压容差", "%", "10", "",
     DesignChoice::none, false, "10 -15/+10"},
    {design::Field::regulator_output, "稳压器输出电压", "稳压器输出电压", "V", "12", "",
     DesignChoice::none, false, ""},
    {design::Field::regulator_dropout, "稳压器压差", "稳压器压差", "V", "2", "2",
     DesignChoice::none, false, ""},
}};

constexpr const DesignInput& DesignInputOf(design::Field field) {
    return kDesignInputs[static_cast<std::size_t>(field)];
}

// What the form says about the texts its edits take.
inline constexpr std::string_view kDesignValueHint =
    "数值可带词头和单位，如 2200u、2.2mF、4k7、4R7、50Hz。";

// ---- The keyboard order ---------------------------------------------------------

// One stop of the keyboard: the list of circuits, the options of a choice
// (one stop for all of them), or an input's edit.
struct DesignStop {
    enum class Kind : unsigned char { circuit, choice, input };
    Kind kind;
    DesignChoice choice = DesignChoice::none;   // of a choice stop
    design::Field field = design::Field::volt;  // of an input stop
};

constexpr DesignStop CircuitStop() {
    return {DesignStop::Kind::circuit};
}
constexpr DesignStop ChoiceStop(DesignChoice choice) {
    return {DesignStop::Kind::choice, choice};
}
constexpr DesignStop InputStop(design::Field field) {
    return {DesignStop::Kind::input, DesignChoice::none, field};
}

// Top to bottom: each choice just before its inputs, the hidden ones (the
// choice's other inputs, the line voltage of a one-phase circuit) passed over.
inline constexpr std::array<DesignStop, 1 + kDesignChoices.size() + design::kFieldCount>
    kDesignKeyboardOrder = {{
        CircuitStop(),
        ChoiceStop(DesignChoice::supply),
        InputStop(design::Field::volt),
        InputStop(design::Field::line_volt),
        InputStop(design::Field::target_voltage),
        InputStop(design::Field::freq),
        InputStop(design::Field::drop),
        InputStop(design::Field::diode_resistance),
        InputStop(design::Field::winding_resistance),
        ChoiceStop(DesignChoice::storage),
        InputStop(design::Field::cap),
        InputStop(design::Field::ripple),
        InputStop(design::Field::res),
        InputStop(design::Field::load_current),
        InputStop(design::Field::rated_volt),
        InputStop(design::Field::rated_line_volt),
        InputStop(design::Field::rated_va),
        InputStop(design::Field::rated_current),
        InputStop(design::Field::regulation),
        InputStop(design::Field::no_load_volt),
        InputStop(design::Field::mains_tolerance),
        InputStop(design::Field::regulator_output),
        InputStop(design::Field::regulator_dropout),
    }};

// ---- The answer -------------------------------------------------------------------

struct DesignFigure {
    std::string_view key;  // as design::kFigureTable has it, in its order
    std::string_view caption;
    std::string_view unit;  // design::kFigureTable's; empty for a ratio
};

inline constexpr std::array<DesignFigure, design::kFigureCount> kDesignFigures = {{
    {"load_voltage_average", "负载电压平均值", "V"},
    {"load_voltage_max", "负载电压最大值", "V"},
    {"load_voltage_min", "负载电压最小值", "V"},
    {"ripple_peak_to_peak", "纹波峰峰值", "V"},
    {"ripple_rms", "纹波有效值", "V"},
    {"ripple_factor", "纹波系数", ""},
    {"load_current_average", "负载电流平均值", "A"},
    {"load_power", "负载功率", "W"},
    {"diode_current_average", "二极管电流平均值", "A"},
    {"diode_current_rms", "二极管电流有效值", "A"},
    {"diode_current_peak", "二极管电流峰值", "A"},
    {"diode_conduction_angle", "二极管导通角", "°"},
    {"diode_reverse_voltage_peak", "二极管反向峰值电压", "V"},
    {"winding_current_rms", "绕组电流有效值", "A"},
    {"winding_current_peak", "绕组电流峰值", "A"},
    {"transformer_rating", "变压器容量", "VA"},
    {"source_power", "电源功率", "W"},
    {"power_factor", "功率因数", ""},
    {"efficiency", "效率", ""},
    {"no_load_voltage", "空载负载电压", "V"},
    {"diode_reverse_voltage_no_load", "空载二极管反向电压", "V"},
    {"capacitor_current_rms", "电容电流有效值", "A"},
    {"transformer_load", "变压器负载率", ""},
    {"regulator_headroom", "稳压器余量", "V"},
    {"regulator_dissipation", "稳压器功耗", "W"},
}};

// What a sized design shows before its figures: the secondary voltage found
// for a target voltage, and the capacitor found for a ripple target beside
// the E12 value above it. Keys are the answer's members (batch/design_json.h).
struct DesignSizedRow {
    std::string_view key;      // the sized value
    std::string_view e12_key;  // the E12 value beside it; empty for none
    std::string_view caption;
    std::string_view unit;
};

inline constexpr std::array<DesignSizedRow, 2> kDesignSizedRows = {{
    {"volt", "", "所需次边电压", "V"},
    {"cap", "e12_cap", "电容（计算值 / E12）", "F"},
}};

// The figures table's columns: one of values for a design as given; for a
// sized capacitor two, the design with the capacitor as computed and with the
// E12 value above it.
struct DesignColumns {
    std::string_view item;
    std::string_view value;
    std::string_view e12;  // empty where there is no second column
};

inline constexpr DesignColumns kDesignGivenColumns = {"项目", "数值", ""};
inline constexpr DesignColumns kDesignSizedColumns = {"项目", "计算电容", "E12 电容"};

// The table as copied for a spreadsheet: item, value and unit, and the E12
// design's value for a sized capacitor.
inline constexpr std::array<std::string_view, 4> kDesignCopiedColumns = {"项目", "数值", "单位",
                                                                         "E12"};

// ---- What the description promises ----------------------------------------------

namespace design_checks {

constexpr bool CircuitsInOrder() {
    for (std::size_t i = 0; i < kDesignCircuits.size(); ++i) {
        if (kDesignCircuits[i].circuit != design::kCircuits[i] ||
            kPages[i].kind != static_cast<TRectifierKind>(i) ||
            !kDesignCircuits[i].diagram.ends_with(".svg")) {
            return false;
        }
    }
    return true;
}

constexpr bool InputsInFieldOrder() {
    for (std::size_t i = 0; i < kDesignInputs.size(); ++i) {
        const DesignInput& input = kDesignInputs[i];
        if (static_cast<std::size_t>(input.field) != i || input.caption.empty() ||
            input.name.empty() || input.unit.empty() || input.default_text.empty()) {
            return false;
        }
    }
    return true;
}

// Each choice has at least two inputs; an input of a choice must be given,
// and only an input of a choice may be for some circuits alone (the first,
// chosen at first, never is).
constexpr bool ChoicesHoldTheirInputs() {
    for (const DesignChoiceInfo& info : kDesignChoices) {
        int count = 0;
        for (const DesignInput& input : kDesignInputs) {
            if (input.choice == info.choice) {
                if ((count == 0 && input.three_phase_only) || !input.empty_text.empty()) {
                    return false;
                }
                ++count;
            }
        }
        if (count < 2 || info.name.empty() || info.caption.empty()) {
            return false;
        }
    }
    for (const DesignInput& input : kDesignInputs) {
        if (input.three_phase_only && input.choice == DesignChoice::none) {
            return false;
        }
    }
    return true;
}

constexpr bool SameStop(const DesignStop& a, const DesignStop& b) {
    return a.kind == b.kind && (a.kind != DesignStop::Kind::choice || a.choice == b.choice) &&
           (a.kind != DesignStop::Kind::input || a.field == b.field);
}

// Every stop once; a choice comes before its inputs.
constexpr bool KeyboardOrderComplete() {
    for (std::size_t i = 0; i < kDesignKeyboardOrder.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (SameStop(kDesignKeyboardOrder[i], kDesignKeyboardOrder[j])) {
                return false;
            }
        }
        const DesignStop& stop = kDesignKeyboardOrder[i];
        if (stop.kind == DesignStop::Kind::input) {
            const DesignChoice choice = DesignInputOf(stop.field).choice;
            bool after_choice = choice == DesignChoice::none;
            for (std::size_t j = 0; j < i; ++j) {
                after_choice =
                    after_choice || SameStop(kDesignKeyboardOrder[j], ChoiceStop(choice));
            }
            if (!after_choice) {
                return false;
            }
        }
    }
    return true;
}

constexpr bool FiguresWritten() {
    for (std::size_t i = 0; i < kDesignFigures.size(); ++i) {
        if (kDesignFigures[i].key.empty() || kDesignFigures[i].caption.empty()) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (kDesignFigures[j].key == kDesignFigures[i].key ||
                kDesignFigures[j].caption == kDesignFigures[i].caption) {
                return false;
            }
        }
    }
    return true;
}

// Every default text is there and holds at most one separator.
constexpr bool DefaultTextsWritten() {
    for (const DesignInput& input : kDesignInputs) {
        for (const std::string_view text : {input.default_text, input.empty_text}) {
            if (text.find('.') != text.rfind('.')) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace design_checks

// The names of the form's controls, which the window gives its widgets and
// the page its elements, by one rule: "Design" and the request member's name
// in CamelCase for the list of circuits (DesignKind) and each edit
// (DesignVolt, DesignTargetVoltage), the edit's name and "Error" for its
// message, and "Design", the choice's name and the first word of the
// member's name for an option of a choice (DesignSupplyVolt,
// DesignStorageCap).
std::string CamelCase(std::string_view name);  // "target_voltage" -> "TargetVoltage"
inline constexpr std::string_view kDesignCircuitListName = "DesignKind";
std::string DesignEditName(design::Field field);
std::string DesignErrorName(design::Field field);
std::string DesignOptionName(const DesignChoiceInfo& choice, design::Field field);

static_assert(design_checks::CircuitsInOrder(), "one circuit each, in design::kCircuits order");
static_assert(design_checks::InputsInFieldOrder(), "one input each, in design::Field order");
static_assert(design_checks::ChoicesHoldTheirInputs(), "each choice offers its inputs");
static_assert(design_checks::KeyboardOrderComplete(), "the keyboard stops at everything once");
static_assert(design_checks::FiguresWritten(), "every figure has a key and caption of its own");
static_assert(design_checks::DefaultTextsWritten(), "default texts hold one separator at most");

}  // namespace korvan::pages

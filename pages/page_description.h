// The five circuit pages of the main window, described once as data: each
// page's circuit, tab caption, controls (names, captions, default texts and
// positions), keyboard order and compute handler. The window (ui/) is built
// from this description, and the web page's markup, positions and page table
// (web/) are written from it at build time. No Qt here: names, texts and
// numbers only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "rectifier.h"

namespace korvan::pages {

// A control's place within its parent, in pixels: the window's geometry, and
// the page's CSS pixels.
struct Geometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// One control: its name (the window's object name and member, the page's
// element id), its place, and its text. The text is a group box's caption, a
// label's or button's caption, or an edit's default text; pictures and memos
// have none.
struct Control {
    std::string_view name;
    Geometry geometry;
    std::string_view text = {};
};

// One input: an edit and the label beside it, which names it.
struct Field {
    Control label;
    Control edit;
};

// One page. The picture (the page's circuit diagram), the input group box
// and the results group box stand on the page; the fields and the button in
// the input group box; the memo in the results group box, or on the page
// where there is none.
struct Page {
    TRectifierKind kind;
    std::string_view sheet;    // the page's own name
    std::string_view caption;  // its tab
    Control picture;
    Control inputs;
    // In reading order: diode drop, secondary voltage, load resistance.
    std::array<Field, 3> fields;
    Control button;
    std::string_view handler;  // what a press of the button calls
    Control results;           // no results group box where the name is empty
    Control memo;
    // The keyboard order within the page: its edits, button and memo by name.
    std::array<std::string_view, 5> tab_order;
};

// The default texts are written with "." for the decimal separator; the
// front ends show them with the separator in force (DefaultText).
inline constexpr std::array<Page, kRectifierKindCount> kPages = {{
    {
        .kind = TRectifierKind::rkSinglePhaseHalfWave,
        .sheet = "TabSheet1",
        .caption = "单相半波整流电路",
        .picture = {"Image1", {0, 8, 239, 84}},
        .inputs = {"GroupBox1", {0, 96, 313, 441}, "单相半波整流"},
        .fields = {{
            {{"Label1", {8, 32, 108, 12}, "二极管正向压降(V):"},
             {"EditVd", {120, 24, 177, 20}, "0.7"}},
            {{"Label2", {8, 64, 114, 12}, "变压器次边电压(V)："},
             {"EditV2", {128, 56, 121, 20}, "6"}},
            {{"Label3", {8, 96, 102, 12}, "负载电阻值(omu)："}, {"EditR", {120, 88, 121, 20}, "8"}},
        }},
        .button = {"BitBtnCalc", {224, 128, 75, 25}, "计算"},
        .handler = "BitBtnCalcClick",
        .results = {"GroupBox2", {320, 8, 529, 529}, "计算结果区"},
        .memo = {"Memo", {8, 24, 505, 489}},
        .tab_order = {"EditVd", "EditV2", "EditR", "BitBtnCalc", "Memo"},
    },
    {
        .kind = TRectifierKind::rkSinglePhaseFullWave,
        .sheet = "TabSheet2",
        .caption = "单相全波整流",
        .picture = {"Image2", {0, 16, 239, 100}},
        .inputs = {"GroupBox3", {0, 128, 305, 409}, "单相全波整流电路"},
        .fields = {{
            {{"Label4", {8, 32, 96, 12}, "二极管压降(Vd)："},
             {"EditVd1", {104, 24, 121, 20}, "0.7"}},
            {{"Label5", {8, 64, 150, 12}, "变压器次边对抽头电压(V)："},
             {"EditV22", {160, 56, 121, 20}, "6"}},
            {{"Label6", {8, 96, 102, 12}, "负载电阻值(Omu)："},
             {"EditRL", {112, 88, 121, 20}, "8"}},
        }},
        .button = {"BitBtnCalc1", {216, 112, 75, 25}, "计算"},
        .handler = "BitBtnCalc1Click",
        .results = {},
        .memo = {"Memo1", {312, 16, 537, 521}},
        .tab_order = {"EditVd1", "EditV22", "EditRL", "BitBtnCalc1", "Memo1"},
    },
    {
        .kind = TRectifierKind::rkSinglePhaseBridge,
        .sheet = "TabSheet3",
        .caption = "单相桥式整流",
        .picture = {"Image3", {0, 16, 287, 102}},
        .inputs = {"GroupBox4", {0, 128, 289, 409}, "单相桥式整流"},
        .fields = {{
            {{"Label7", {8, 32, 114, 12}, "二极管正向压降(V)："},
             {"EditVd2", {128, 24, 121, 20}, "0.7"}},
            {{"Label8", {8, 64, 114, 12}, "变压器次边电压(V)："},
             {"EditV32", {120, 56, 121, 20}, "6"}},
            {{"Label9", {8, 96, 102, 12}, "负载电阻值(Omu)："},
             {"EditRL3", {112, 88, 121, 20}, "8"}},
        }},
        .button = {"BitBtnCalc3", {200, 112, 75, 25}, "计算"},
        .handler = "BitBtnCalc3Click",
        .results = {},
        .memo = {"Memo3", {296, 8, 553, 529}},
        .tab_order = {"EditVd2", "EditV32", "EditRL3", "BitBtnCalc3", "Memo3"},
    },
    {
        // The names cross over from here: page 4 holds Image5 and BitBtnCalc2.
        .kind = TRectifierKind::rkThreePhaseHalfWave,
        .sheet = "TabSheet4",
        .caption = "三相半波整流",
        .picture = {"Image5", {8, 16, 209, 229}},
        .inputs = {"GroupBox5", {8, 248, 305, 289}, "3相半波整流参数"},
        .fields = {{
            {{"Label10", {8, 32, 114, 12}, "二极管正向压降(V)："},
             {"EditVd4", {120, 24, 121, 20}, "0.7"}},
            {{"Label11", {8, 64, 114, 12}, "变压器次边电压(V)："},
             {"EditV42", {120, 56, 121, 20}, "220"}},
            {{"Label12", {8, 96, 102, 12}, "负载电阻值(Omu)："},
             {"EditRL4", {112, 88, 121, 20}, "100"}},
        }},
        .button = {"BitBtnCalc2", {216, 128, 75, 25}, "计算"},
        .handler = "BitBtnCalc2Click",
        .results = {},
        .memo = {"Memo2", {328, 8, 521, 529}},
        .tab_order = {"EditVd4", "EditV42", "EditRL4", "BitBtnCalc2", "Memo2"},
    },
    {
        .kind = TRectifierKind::rkThreePhaseBridge,
        .sheet = "TabSheet5",
        .caption = "3相桥式整流",
        .picture = {"Image4", {0, 8, 444, 290}},
        .inputs = {"GroupBox6", {0, 304, 441, 241}, "3相桥式整流参数"},
        .fields = {{
            {{"Label13", {8, 32, 114, 12}, "二极管正向压降(V)："},
             {"EditVd5", {120, 24, 121, 20}, "0.7"}},
            {{"Label14", {8, 64, 114, 12}, "变压器次边电压(V)："},
             {"EditV52", {120, 56, 121, 20}, "220"}},
            {{"Label15", {8, 96, 102, 12}, "负载电阻值(Omu)："},
             {"EditRL5", {112, 88, 121, 20}, "100"}},
        }},
        .button = {"BitBtnCalc4", {216, 128, 75, 25}, "计算"},
        .handler = "BitBtnCalc4Click",
        .results = {},
        .memo = {"Memo4", {456, 8, 393, 537}},
        // The edits run bottom-up on this page.
        .tab_order = {"EditRL5", "EditV52", "EditVd5", "BitBtnCalc4", "Memo4"},
    },
}};

// What the circuit pictures are, for assistive technology.
inline constexpr std::string_view kPictureDescription = "电路图";

// A default text as shown where the decimal separator is `separator`: every
// "." of the description's text becomes the separator ("0.7" -> "0,7"). The
// value stays the same.
std::string DefaultText(std::string_view text, char separator);

// ---- Walking a page --------------------------------------------------------

enum class ControlKind { kPicture, kGroupBox, kLabel, kEdit, kButton, kMemo };

constexpr bool HasResultsBox(const Page& page) {
    return !page.results.name.empty();
}

constexpr std::string_view MemoParent(const Page& page) {
    return HasResultsBox(page) ? page.results.name : page.sheet;
}

// Calls visit(kind, control, parent name) for every control of the page,
// parents before their children: the picture, the input group box, its
// labels, edits and button, then the results group box and the memo.
template <class Visitor>
constexpr void ForEachControl(const Page& page, Visitor&& visit) {
    visit(ControlKind::kPicture, page.picture, page.sheet);
    visit(ControlKind::kGroupBox, page.inputs, page.sheet);
    for (const Field& field : page.fields) {
        visit(ControlKind::kLabel, field.label, page.inputs.name);
    }
    for (const Field& field : page.fields) {
        visit(ControlKind::kEdit, field.edit, page.inputs.name);
    }
    visit(ControlKind::kButton, page.button, page.inputs.name);
    if (HasResultsBox(page)) {
        visit(ControlKind::kGroupBox, page.results, page.sheet);
    }
    visit(ControlKind::kMemo, page.memo, MemoParent(page));
}

// ---- What the description promises -----------------------------------------

namespace checks {

constexpr bool PagesInKindOrder() {
    for (std::size_t i = 0; i < kPages.size(); ++i) {
        if (kPages[i].kind != static_cast<TRectifierKind>(i)) {
            return false;
        }
    }
    return true;
}

// Every sheet, control and handler name occurs once in the whole window.
constexpr bool NamesUnique() {
    std::array<std::string_view, 16 * kPages.size()> names{};  // room for every name
    std::size_t count = 0;
    const auto add = [&](std::string_view name) {
        if (name.empty() || count == names.size()) {
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (names[i] == name) {
                return false;
            }
        }
        names[count++] = name;
        return true;
    };
    bool unique = true;
    for (const Page& page : kPages) {
        unique = add(page.sheet) && add(page.handler) && unique;
        ForEachControl(page, [&](ControlKind, const Control& control, std::string_view) {
            unique = add(control.name) && unique;
        });
    }
    return unique;
}

// The tab order names each of the page's edits, its button and its memo once.
constexpr bool TabOrdersComplete() {
    for (const Page& page : kPages) {
        const std::array<std::string_view, 5> focusable = {
            page.fields[0].edit.name, page.fields[1].edit.name, page.fields[2].edit.name,
            page.button.name, page.memo.name};
        for (std::size_t i = 0; i < page.tab_order.size(); ++i) {
            if (std::find(focusable.begin(), focusable.end(), page.tab_order[i]) ==
                focusable.end()) {
                return false;
            }
            for (std::size_t j = 0; j < i; ++j) {
                if (page.tab_order[j] == page.tab_order[i]) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The controls of a group box lie inside it.
constexpr bool GroupBoxesHoldTheirControls() {
    for (const Page& page : kPages) {
        bool inside = true;
        ForEachControl(page, [&](ControlKind, const Control& control, std::string_view parent) {
            // Chosen by name, not by pointer: a sanitizer build cannot
            // compare a pointer with null in a constant expression.
            const bool in_inputs = parent == page.inputs.name;
            if (in_inputs || parent == page.results.name) {
                const Geometry& box = in_inputs ? page.inputs.geometry : page.results.geometry;
                const Geometry& g = control.geometry;
                inside = inside && g.left >= 0 && g.top >= 0 && g.left + g.width <= box.width &&
                         g.top + g.height <= box.height;
            }
        });
        if (!inside) {
            return false;
        }
    }
    return true;
}

// Every default text is there and holds at most one separator.
constexpr bool DefaultTextsWritten() {
    for (const Page& page : kPages) {
        for (const Field& field : page.fields) {
            if (field.edit.text.empty() ||
                field.edit.text.find('.') != field.edit.text.rfind('.')) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace checks

static_assert(checks::PagesInKindOrder(), "one page per circuit, in the circuits' order");
static_assert(checks::NamesUnique(), "a name is given once in the whole window");
static_assert(checks::TabOrdersComplete(), "a tab order names the page's edits, button and memo");
static_assert(checks::GroupBoxesHoldTheirControls(), "a group box's controls lie inside it");
static_assert(checks::DefaultTextsWritten(), "every edit has a default text");

}  // namespace korvan::pages

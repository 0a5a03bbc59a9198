// Writes the parts of the web page that come from the page description:
//   generate_web_page TEMPLATE OUTPUT_DIR
// OUTPUT_DIR/index.html is TEMPLATE with its @TABS@ and @PAGES@ lines
// replaced by the page tabs and the five pages' markup (each element has the
// name of the window control it stands for as its id); pages.css places each
// control where the window has it; pages.mjs is the table of pages that
// app.js works from. A native program of the build machine, run when the
// page is put together (scripts/web.sh), as the diagram exporter is.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "names.h"
#include "page_description.h"

namespace {

using korvan::pages::Control;
using korvan::pages::Field;
using korvan::pages::Geometry;
using korvan::pages::Page;

// The markup can only order a page's edits among themselves: the button and
// the memo come after them in the document, and so in the keyboard order.
constexpr bool TabOrdersFitTheMarkup() {
    for (const Page& page : korvan::pages::kPages) {
        if (page.tab_order[3] != page.button.name || page.tab_order[4] != page.memo.name) {
            return false;
        }
    }
    return true;
}
static_assert(TabOrdersFitTheMarkup(), "on every page the edits come first, then button and memo");

// Text and attribute values of the markup.
std::string Html(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A JSON string, which is a JavaScript string too.
std::string Json(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string_view KindName(korvan::TRectifierKind kind) {
    for (const korvan::batch::KindName& entry : korvan::batch::kKindNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return {};
}

// ---- index.html --------------------------------------------------------------

std::vector<std::string> TabLines() {
    std::vector<std::string> lines;
    bool first = true;
    for (const Page& page : korvan::pages::kPages) {
        const std::string sheet = Html(page.sheet);
        lines.push_back(
            "<button id=\"" + sheet + "Tab\" type=\"button\" role=\"tab\" aria-selected=\"" +
            (first ? "true" : "false") + "\" aria-controls=\"" + sheet + "\" tabindex=\"" +
            (first ? "0" : "-1") + "\">" + Html(page.caption) + "</button>");
        first = false;
    }
    return lines;
}

std::string GroupOpening(const Control& box) {
    const std::string name = Html(box.name);
    return "<div id=\"" + name + "\" class=\"group\" role=\"group\" aria-labelledby=\"" + name +
           "Caption\">";
}

std::string GroupCaption(const Control& box) {
    return "  <span id=\"" + Html(box.name) + "Caption\" class=\"caption\">" + Html(box.text) +
           "</span>";
}

std::vector<std::string> PageLines() {
    std::vector<std::string> lines;
    bool first = true;
    for (const Page& page : korvan::pages::kPages) {
        const std::string sheet = Html(page.sheet);
        lines.push_back("<div id=\"" + sheet + "\" role=\"tabpanel\" aria-labelledby=\"" + sheet +
                        "Tab\"" + (first ? "" : " hidden") + ">");
        first = false;

        const Geometry& size = page.picture.geometry;
        lines.push_back("  <img id=\"" + Html(page.picture.name) +
                        "\" class=\"diagram\" src=\"diagrams/" + Html(KindName(page.kind)) +
                        ".svg\" alt=\"" + Html(korvan::pages::kPictureDescription) + "：" +
                        Html(page.caption) + "\" width=\"" + std::to_string(size.width) +
                        "\" height=\"" + std::to_string(size.height) + "\">");

        lines.push_back("  " + GroupOpening(page.inputs));
        lines.push_back("  " + GroupCaption(page.inputs));
        for (const Field& field : page.fields) {
            lines.push_back("    <label id=\"" + Html(field.label.name) + "\" for=\"" +
                            Html(field.edit.name) + "\">" + Html(field.label.text) + "</label>");
        }
        // The edits in the page's keyboard order, which the document order gives.
        for (std::string_view name : page.tab_order) {
            for (const Field& field : page.fields) {
                if (field.edit.name == name) {
                    lines.push_back("    <input id=\"" + Html(field.edit.name) +
                                    "\" type=\"text\" inputmode=\"decimal\" value=\"" +
                                    Html(field.edit.text) +
                                    "\" autocomplete=\"off\" spellcheck=\"false\">");
                }
            }
        }
        lines.push_back("    <button id=\"" + Html(page.button.name) +
                        "\" type=\"button\" class=\"calc\">" + Html(page.button.text) +
                        "</button>");
        lines.push_back("  </div>");

        const std::string memo = Html(page.memo.name);
        if (korvan::pages::HasResultsBox(page)) {
            lines.push_back("  " + GroupOpening(page.results));
            lines.push_back("  " + GroupCaption(page.results));
            lines.push_back("    <textarea id=\"" + memo + "\" class=\"memo\" aria-labelledby=\"" +
                            Html(page.results.name) + "Caption\" spellcheck=\"false\"></textarea>");
            lines.push_back("  </div>");
        } else {
            lines.push_back("  <textarea id=\"" + memo +
                            "\" class=\"memo\" aria-label=\"计算结果\" "
                            "spellcheck=\"false\"></textarea>");
        }
        lines.push_back("</div>");
    }
    return lines;
}

// Replaces each marker line of the template by the lines given for it, set
// in by the marker's indentation. Empty if a marker does not stand alone on
// exactly one line.
std::string FillTemplate(
    const std::string& text,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& fills) {
    std::vector<int> seen(fills.size(), 0);
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        const std::string content = start == std::string::npos ? "" : line.substr(start);
        bool filled = false;
        for (std::size_t i = 0; i < fills.size(); ++i) {
            if (content == fills[i].first) {
                ++seen[i];
                for (const std::string& generated : fills[i].second) {
                    out += line.substr(0, start) + generated + "\n";
                }
                filled = true;
            }
        }
        if (!filled) {
            out += line + "\n";
        }
    }
    for (const int count : seen) {
        if (count != 1) {
            return {};
        }
    }
    return out;
}

// ---- pages.css and pages.mjs -------------------------------------------------

// The narrowest viewport, in CSS pixels, that shows the window's layout; the
// same width starts korvan.css's wide rules.
constexpr int kWideLayoutWidth = 900;

std::string PositionsCss() {
    std::ostringstream css;
    css << "/* Where each control of the five pages stands, in CSS pixels within its page\n"
           "   or group box, as in the window: the wide layout, for a viewport of at least\n"
           "   "
        << kWideLayoutWidth
        << " CSS pixels (narrower ones stack the controls in one column, as\n"
           "   korvan.css says). Written by generate_web_page from the page description\n"
           "   (pages/). */\n"
           "@media (min-width: "
        << kWideLayoutWidth << "px) {\n";
    for (const Page& page : korvan::pages::kPages) {
        korvan::pages::ForEachControl(
            page, [&](korvan::pages::ControlKind, const Control& control, std::string_view) {
                const Geometry& g = control.geometry;
                css << "  #" << control.name << " { left: " << g.left << "px; top: " << g.top
                    << "px; width: " << g.width << "px; height: " << g.height << "px; }\n";
            });
    }
    css << "}\n\n"
           "/* The narrow layout stacks each input box in one column: each label above its\n"
           "   edit, in the window's reading order, then the button. */\n"
           "@media (width < "
        << kWideLayoutWidth << "px) {\n";
    for (const Page& page : korvan::pages::kPages) {
        int row = 1;
        for (const Field& field : page.fields) {
            css << "  #" << field.label.name << " { grid-row: " << row++ << "; }\n";
            css << "  #" << field.edit.name << " { grid-row: " << row++ << "; }\n";
        }
        css << "  #" << page.button.name << " { grid-row: " << row << "; }\n";
    }
    css << "}\n";
    return css.str();
}

// The table is JSON after its name.
std::string PageTable() {
    std::ostringstream js;
    js << "// The five pages in order, written by generate_web_page from the page\n"
          "// description (pages/): the circuit's name, the three edits in reading order\n"
          "// (whatever the keyboard order) with their default texts, in which \".\"\n"
          "// stands for the decimal separator, the button and the memo.\n"
          "export const kPages = [";
    const char* page_separator = "\n";
    for (const Page& page : korvan::pages::kPages) {
        js << page_separator << "  {\"kind\": " << Json(KindName(page.kind)) << ", \"edits\": [";
        const char* separator = "";
        for (const Field& field : page.fields) {
            js << separator << Json(field.edit.name);
            separator = ", ";
        }
        js << "], \"defaults\": [";
        separator = "";
        for (const Field& field : page.fields) {
            js << separator << Json(field.edit.text);
            separator = ", ";
        }
        js << "], \"button\": " << Json(page.button.name) << ", \"memo\": " << Json(page.memo.name)
           << "}";
        page_separator = ",\n";
    }
    js << "\n];\n";
    return js.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "generate_web_page: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_web_page TEMPLATE OUTPUT_DIR\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in.is_open()) {
        std::fprintf(stderr, "generate_web_page: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string page =
        FillTemplate(text.str(), {{"@TABS@", TabLines()}, {"@PAGES@", PageLines()}});
    if (page.empty()) {
        std::fprintf(stderr,
                     "generate_web_page: %s must have @TABS@ and @PAGES@ once each, on lines of "
                     "their own\n",
                     argv[1]);
        return 1;
    }
    const std::string folder = std::string(argv[2]) + "/";
    return WriteFile(folder + "index.html", page) &&
                   WriteFile(folder + "pages.css", PositionsCss()) &&
                   WriteFile(folder + "pages.mjs", PageTable())
               ? 0
               : 1;
}

// The table of the design's inputs against what is written by hand beside
// it: the shell completion's option lists, the man page's entries (value
// names and defaults), the supported ranges in docs/design.md, the library's
// checks of the values (ranges and defaults); and the input list of
// `rectcalc design --help`, which is made from the table.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "design_json.h"
#include "fields.h"
#include "table_writer.h"
#include "value_text.h"

namespace korvan::design {
namespace {

std::string ReadSource(const std::string& name) {
    std::ifstream file(std::string(KORVAN_CLI_SOURCE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The options of `rectcalc design` that are not inputs of the design.
const std::set<std::string> kOtherDesignOptions = {
    "--points", "--periods", "--waveform", "--waveform-startup", "--request", "--decimal-separator",
    "--json",   "--jsonl",   "--help",     "--version"};

// The report's inputs, which are options of the other modes as well.
const std::set<std::string> kReportOptions = {"--drop", "--volt", "--res"};

std::set<std::string> InputOptions() {
    std::set<std::string> options;
    for (const InputRow& row : kInputRows) {
        options.insert(std::string(row.option));
    }
    return options;
}

// "0.7 V", "50 Hz", "0": the default as the help and the man page write it.
std::string DefaultText(const InputRow& row) {
    return row.default_value == 0 ? "0"
                                  : FormatPlain(row.default_value) + " " + std::string(row.unit);
}

bool HasDefault(const InputRow& row) {
    return row.default_value == row.default_value;
}

// The completion's lists of options: the patterns of its case branches and
// the words it offers (compgen -W "...").
std::vector<std::set<std::string>> CompletionLists(std::string text) {
    text = std::regex_replace(text, std::regex("\\\\\n"), " ");  // continued lines
    std::vector<std::set<std::string>> lists;
    const std::regex option("--[a-z-]+");
    const auto add = [&](const std::string& part) {
        std::set<std::string> list;
        for (auto it = std::sregex_iterator(part.begin(), part.end(), option);
             it != std::sregex_iterator(); ++it) {
            list.insert(it->str());
        }
        lists.push_back(list);
    };
    const std::regex pattern("((?:--[a-z-]+\\s*\\|\\s*)*--[a-z-]+)\\)");
    const std::regex words("compgen -W \"([^\"]*)\"");
    for (const std::regex* form : {&pattern, &words}) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), *form);
             it != std::sregex_iterator(); ++it) {
            add((*it)[1].str());
        }
    }
    return lists;
}

TEST(DesignInputs, EveryCompletionListOfTheDesignNamesEveryInput) {
    const std::set<std::string> inputs = InputOptions();
    int design_lists = 0;
    for (const std::set<std::string>& list :
         CompletionLists(ReadSource("rectcalc.bash-completion"))) {
        bool of_design = false;
        for (const std::string& option : list) {
            of_design =
                of_design || (inputs.count(option) != 0 && kReportOptions.count(option) == 0);
        }
        if (!of_design) {
            continue;
        }
        ++design_lists;
        for (const std::string& input : inputs) {
            EXPECT_EQ(list.count(input), 1u) << input << " is missing from a list of the design's";
        }
        for (const std::string& option : list) {
            EXPECT_TRUE(inputs.count(option) != 0 || kOtherDesignOptions.count(option) != 0)
                << option << " is no option of rectcalc design";
        }
    }
    // The value options after which nothing is offered, the options skipped
    // before the subcommand and after KIND, and the options offered: the
    // lists were found.
    EXPECT_GE(design_lists, 4);
}

// "\-\-line\-volt", as the man page writes an option.
std::string ManOption(std::string_view option) {
    std::string text;
    for (const char c : option) {
        text += c == '-' ? "\\-" : std::string(1, c);
    }
    return text;
}

// The man page's section on design, as lines.
std::vector<std::string> ManDesignSection() {
    const std::string page = ReadSource("rectcalc.1.in");
    const std::size_t start = page.find("\n.SS design\n");
    EXPECT_NE(start, std::string::npos);
    const std::size_t end = page.find("\n.S", start + 1);
    std::istringstream section(page.substr(start + 1, end - start - 1));
    std::vector<std::string> lines;
    for (std::string line; std::getline(section, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Where the option stands on the line as a whole word, or npos.
std::size_t FindOption(const std::string& line, const std::string& man_option) {
    for (std::size_t at = line.find(man_option); at != std::string::npos;
         at = line.find(man_option, at + 1)) {
        const std::size_t after = at + man_option.size();
        if (after == line.size() || !(std::isalnum(static_cast<unsigned char>(line[after])) ||
                                      line.compare(after, 2, "\\-") == 0)) {
            return at;
        }
    }
    return std::string::npos;
}

TEST(DesignInputs, TheManPageDescribesEveryInputWithItsValueAndDefault) {
    const std::vector<std::string> lines = ManDesignSection();
    // The value after an option in a macro: " V" or " \fIV\fR".
    const std::regex value("\"\\s*(?:\\\\fI)?([A-Z]+)(?:\\\\fR)?\"");
    for (const InputRow& row : kInputRows) {
        const std::string man_option = ManOption(row.option);
        bool described = false;
        for (std::size_t i = 0; i < lines.size() && !described; ++i) {
            const std::string& line = lines[i];
            const std::size_t at = FindOption(line, man_option);
            if (!(line.starts_with(".BI ") || line.starts_with(".BR ")) ||
                at == std::string::npos) {
                continue;
            }
            std::smatch match;
            const std::string rest = line.substr(at + man_option.size());
            if (!std::regex_search(rest, match, value)) {
                continue;  // the option named, not described
            }
            described = true;
            EXPECT_EQ(match[1].str(), row.value_name) << row.option << ": " << line;
            if (HasDefault(row)) {
                std::string entry;
                for (std::size_t j = i + 1; j < lines.size() && lines[j] != ".TP"; ++j) {
                    entry += lines[j] + " ";
                }
                EXPECT_NE(entry.find(DefaultText(row) + " unless given"), std::string::npos)
                    << row.option << ": " << entry;
            }
        }
        EXPECT_TRUE(described) << row.option << " has no entry with its value in the man page";
    }
    // And every option the section describes with a value is one of the
    // design's.
    const std::regex described("^\\.B[IR] \\\\-\\\\-([a-z\\\\-]+) \"");
    const std::set<std::string> inputs = InputOptions();
    for (const std::string& line : lines) {
        std::smatch match;
        if (std::regex_search(line, match, described)) {
            const std::string option =
                "--" + std::regex_replace(match[1].str(), std::regex("\\\\-"), "-");
            EXPECT_TRUE(inputs.count(option) != 0 || kOtherDesignOptions.count(option) != 0)
                << option << " is no option of rectcalc design";
        }
    }
}

TEST(DesignInputs, TheHelpListsEveryInputInTableOrderWithinEightyColumns) {
    const std::string help = rectcalc::DesignHelp();
    std::vector<std::string> lines;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    std::size_t previous = 0;
    for (const InputRow& row : kInputRows) {
        const std::string start =
            "  " + std::string(row.option) + " " + std::string(row.value_name) + " ";
        std::size_t at = 0;
        while (at < lines.size() && !lines[at].starts_with(start)) {
            ++at;
        }
        ASSERT_LT(at, lines.size()) << row.option << " is not in the help";
        EXPECT_GT(at, previous) << row.option << " is out of the table's order";
        previous = at;
        // The entry: its first line and those that go on in its column.
        const std::string column(27, ' ');
        std::size_t end = at + 1;
        while (end < lines.size() && lines[end].starts_with(column)) {
            ++end;
        }
        std::string entry;
        for (std::size_t line = at; line < end; ++line) {
            EXPECT_LT(rectcalc::DisplayWidth(lines[line]), 80u) << lines[line];
            entry.append(lines[line]);
            entry.push_back(' ');
        }
        const std::string flat = std::regex_replace(entry, std::regex(" +"), " ");
        EXPECT_NE(flat.find(std::string(row.help)), std::string::npos) << flat;
        if (HasDefault(row)) {
            EXPECT_NE(flat.find("(default " + DefaultText(row) + ")"), std::string::npos) << flat;
        } else {
            EXPECT_EQ(flat.find("(default"), std::string::npos) << flat;
        }
    }
}

// A request that gives the input, valid with any value of it that the
// library takes: its other members, before the input's own.
std::string RequestWithout(Field field) {
    const std::string nameplate = R"("rated_va": 30, "regulation": 20, "cap": "2200u", "res": 47)";
    switch (field) {
        case Field::volt:
            return R"({"kind": "bridge", "cap": "2200u", "res": 47)";
        case Field::line_volt:
            return R"({"kind": "three-phase-bridge", "cap": "2200u", "res": 47)";
        case Field::target_voltage:
            return R"({"kind": "bridge", "cap": "2200u", "res": 47)";
        case Field::ripple:
            return R"({"kind": "bridge", "volt": 12, "res": 47)";
        case Field::cap:
            return R"({"kind": "bridge", "volt": 12, "res": 47)";
        case Field::res:
            return R"({"kind": "bridge", "volt": 12, "cap": "2200u")";
        case Field::load_current:
            return R"({"kind": "bridge", "volt": 12, "cap": "2200u")";
        case Field::rated_volt:
            return R"({"kind": "bridge", )" + nameplate;
        case Field::rated_line_volt:
            return R"({"kind": "three-phase-bridge", )" + nameplate;
        case Field::rated_va:
            return R"({"kind": "bridge", "rated_volt": 15, "regulation": 20, "cap": "2200u", )"
                   R"("res": 47)";
        case Field::rated_current:
            return R"({"kind": "bridge", "rated_volt": 15, "regulation": 20, "cap": "2200u", )"
                   R"("res": 47)";
        case Field::regulation:
        case Field::no_load_volt:
            return R"({"kind": "bridge", "rated_volt": 15, "rated_va": 30, "cap": "2200u", )"
                   R"("res": 47)";
        case Field::regulator_output:
            return R"({"kind": "bridge", "volt": 12, "cap": "2200u", "load_current": 0.1)";
        case Field::regulator_dropout:
            return R"({"kind": "bridge", "volt": 12, "cap": "2200u", "load_current": 0.1, )"
                   R"("regulator_output": 5)";
        default:
            return R"({"kind": "bridge", "volt": 12, "cap": "2200u", "res": 47)";
    }
}

std::string RequestWith(Field field, double value) {
    return RequestWithout(field) + R"(, ")" + std::string(FieldKey(field)) + R"(": )" +
           FormatPlain(value) + "}";
}

// The field a request is refused for, "" if it is answered.
std::string RefusedFor(const std::string& request) {
    Answer answer;
    batch::DesignProblem problem;
    if (batch::SolveDesignJsonLine(request, '\0', answer, problem)) {
        return "";
    }
    EXPECT_EQ(problem.error, "input") << request << ": " << problem.message;
    return problem.field.value_or("(none)");
}

// The input an "input" problem names, "" for an answer or another problem.
std::string InputAtFault(const std::string& request) {
    Answer answer;
    batch::DesignProblem problem;
    if (batch::SolveDesignJsonLine(request, '\0', answer, problem) || problem.error != "input") {
        return "";
    }
    return problem.field.value_or("(none)");
}

std::string AnswerText(const std::string& request) {
    std::string answer;
    batch::AnswerDesignJsonLine(request, answer, '\0');
    return answer;
}

// The table's ranges and defaults are the library's: a value just outside
// the range is refused naming the input, one just inside is not (the
// mains_tolerance's ends must keep the secondary voltage in its own range
// as well), 0 is refused where the input must be positive, and giving the
// default answers as leaving the input out does.
// How the table of supported ranges in docs/design.md begins a row's range:
// "1 mΩ to 10 MΩ", "at least 1 V", "above 0" or "0 or more"; the row may go
// on with what other inputs narrow.
std::string DocumentedRange(const InputRow& row) {
    const SupportedRange range = row.range;
    if (std::isinf(range.max)) {
        if (range.min > 0) {
            return "at least " + FormatValue(range.min, row.unit);
        }
        return row.positive ? "above 0" : "0 or more";
    }
    return FormatValue(range.min, row.unit) + " to " + FormatValue(range.max, row.unit);
}

TEST(DesignInputs, TheDocumentedRangesAreTheTables) {
    // The docs lie beside cli/ in the source tree.
    std::istringstream guide(ReadSource("../docs/design.md"));
    std::string line;
    while (std::getline(guide, line) && line != "| input | range |") {
    }
    ASSERT_TRUE(guide) << "no table of ranges";
    std::getline(guide, line);  // |---|---|
    std::set<std::string> documented;
    const std::regex cells("\\| (.*) \\| (.*) \\|");
    const std::regex key("`([a-z_]+)`");
    while (std::getline(guide, line) && line.starts_with("|")) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, cells)) << line;
        const std::string inputs = match[1].str();
        const std::string range = match[2].str();
        for (auto it = std::sregex_iterator(inputs.begin(), inputs.end(), key);
             it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1].str();
            const std::optional<Field> field = FieldFromKey(name);
            ASSERT_TRUE(field) << name << " is no input";
            EXPECT_TRUE(documented.insert(name).second) << name << " has two rows";
            const std::string expected = DocumentedRange(InputRowOf(*field));
            EXPECT_TRUE(range.starts_with(expected))
                << name << ": the table's range is " << expected << ", the docs' " << range;
        }
    }
    for (const InputRow& row : kInputRows) {
        EXPECT_EQ(documented.count(std::string(row.key)), 1u)
            << row.key << " is missing from the ranges in docs/design.md";
    }
}

TEST(DesignInputs, RangesAndDefaultsAreTheLibrarys) {
    for (const InputRow& row : kInputRows) {
        SCOPED_TRACE(std::string(row.key));
        const std::string key(row.key);
        const bool inside_checked = row.field != Field::mains_tolerance;
        if (std::isfinite(row.range.max)) {
            EXPECT_EQ(RefusedFor(RequestWith(row.field, row.range.max * 1.01)), key);
            if (inside_checked) {
                EXPECT_NE(InputAtFault(RequestWith(row.field, row.range.max * (1 - 1e-9))), key);
            }
        }
        if (row.range.min > 0) {
            EXPECT_NE(InputAtFault(RequestWith(row.field, row.range.min * (1 + 1e-9))), key);
        }
        const double below = row.range.min > 0 ? row.range.min * 0.99 : -1;
        EXPECT_EQ(RefusedFor(RequestWith(row.field, below)), key);
        EXPECT_EQ(RefusedFor(RequestWith(row.field, 0)), row.positive ? key : "");
        if (HasDefault(row)) {
            const std::string without = AnswerText(RequestWithout(row.field) + "}");
            EXPECT_EQ(without.find("\"error\""), std::string::npos) << without;
            EXPECT_EQ(AnswerText(RequestWith(row.field, row.default_value)), without);
        }
    }
}

}  // namespace
}  // namespace korvan::design

// The calculation for the browser: the module's buildReport (report_api.js)
// hands over one request of rectcalc's batch mode, as the UTF-8 bytes of a
// JSON line, and gets back the answer line that rectcalc --jsonl writes for
// it, made by the same code.
//
// The design page's calls hand over one request of `rectcalc design --jsonl`
// and get back its answer line, the waveform CSV that `rectcalc design ...
// --waveform` writes for the same design, or the same period as doubles for
// drawing (laid out as kSampleColumns says), or its start-up from switching
// on with the capacitor empty (`--waveform-startup`) laid out the same way, or
// the figures table of its answer, whole, as the page shows and copies it.
// formatValue and formatPlain are the design library's own formatters, which
// `rectcalc design` prints with.
//
// The decimal separator is given with each call. A separator that rectcalc's
// --decimal-separator refuses (`rectcalc design --decimal-separator` for the
// design calls) gives a usage answer with rectcalc's words for it. For a
// design request the separator is one that texts may use beside '.', as with
// `rectcalc design --jsonl --decimal-separator`; '.' adds none.
//
// Every text handed back is valid until the next call; its length is
// korvan_answer_size().

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "design.h"
#include "design_answer.h"
#include "design_file.h"
#include "design_json.h"
#include "json_writer.h"
#include "jsonl.h"
#include "names.h"
#include "value_text.h"

namespace {

using korvan::design::WaveformPoint;

std::string answer;
std::vector<WaveformPoint> samples;

// ---- The layout of the drawn samples ------------------------------------------

// korvan_design_samples hands over its samples as they lie in memory: sample i
// is the kSampleStride doubles from i x kSampleStride, and the column of a
// name is the double at its index within the sample. The names are the
// waveform CSV's columns. korvan_sample_layout writes this table for
// report_api.js, which reads the samples by it and by nothing else.
struct SampleColumn {
    std::string_view name;
    std::size_t index;
};

constexpr std::size_t kSampleStride = sizeof(WaveformPoint) / sizeof(double);

constexpr std::size_t IndexOf(std::size_t offset) {
    return offset / sizeof(double);
}

constexpr std::array<SampleColumn, 4 + korvan::design::kMaxWindings> kSampleColumns = {{
    {"time", IndexOf(offsetof(WaveformPoint, time))},
    {"load_voltage", IndexOf(offsetof(WaveformPoint, load_voltage))},
    {"diode_current", IndexOf(offsetof(WaveformPoint, diode_current))},
    {"winding_current", IndexOf(offsetof(WaveformPoint, winding_current))},
    {"source_voltage_1", IndexOf(offsetof(WaveformPoint, source_voltage))},
    {"source_voltage_2", IndexOf(offsetof(WaveformPoint, source_voltage)) + 1},
    {"source_voltage_3", IndexOf(offsetof(WaveformPoint, source_voltage)) + 2},
}};

static_assert(std::is_standard_layout_v<WaveformPoint> &&
                  sizeof(WaveformPoint) == kSampleStride * sizeof(double),
              "a sample is its doubles and nothing between them");
static_assert(kSampleColumns.size() == kSampleStride, "every double of a sample is named");

// ---- Separators ---------------------------------------------------------------

// The separator that a design's texts may use beside '.' ('\0' for '.'
// itself), or false with the problem in the words of `rectcalc design
// --decimal-separator`: a letter or ':' would make value texts ambiguous
// (prefixes, units, IEC letters, ranges).
bool DesignSeparator(std::string_view separator, char& extra, std::string& problem) {
    problem = korvan::batch::SeparatorProblem(separator);
    if (problem.empty()) {
        const char c = separator[0];
        problem = korvan::batch::DesignSeparatorProblem(c);
        if (problem.empty()) {
            extra = c == '.' ? '\0' : c;
        }
    }
    return problem.empty();
}

constexpr std::size_t kMaxPoints = 1000000;

constexpr int kMaxPeriods = 10000;
// The switch-on phase of a start-up whose surge has no bound (no surge_phase
// in the answer): winding 1's crest, as `rectcalc design --waveform-startup`
// takes it.
constexpr double kUnboundedPhase = 90.0;

// Solves the design of one request line and samples at `points` instants
// into `samples` one period of its steady state (periods 0), or its start-up
// from switching on with the capacitor empty at the answer's surge_phase over
// `periods` periods: true with the number of windings sampled, or false with
// the problem.
// The last request solved and its outcome: one keystroke on the page asks
// for the answer, its table and its two waveforms of the same request, and
// is solved once.
struct SolvedRequest {
    std::string line;
    char extra = '\0';
    bool answered = false;
    korvan::design::Answer answer;
    korvan::batch::DesignProblem problem;
};
SolvedRequest last_solved;
bool any_solved = false;

// SolveDesignJsonLine, from the last request's outcome where it is the same
// request line with the same separator.
bool SolveRequest(std::string_view line, char extra, const korvan::design::Answer*& design_answer,
                  korvan::batch::DesignProblem& problem) {
    if (!any_solved || line != last_solved.line || extra != last_solved.extra) {
        last_solved.line.assign(line);
        last_solved.extra = extra;
        last_solved.problem = {};
        last_solved.answered = korvan::batch::SolveDesignJsonLine(line, extra, last_solved.answer,
                                                                  last_solved.problem);
        any_solved = true;
    }
    design_answer = &last_solved.answer;
    problem = last_solved.problem;
    return last_solved.answered;
}

bool SampleDesign(std::string_view line, std::string_view separator, std::size_t points,
                  int periods, int& windings, korvan::batch::DesignProblem& problem) {
    char extra = '\0';
    std::string separator_problem;
    if (!DesignSeparator(separator, extra, separator_problem)) {
        problem = {"usage", std::nullopt, separator_problem};
        return false;
    }
    if (points < 2 || points > kMaxPoints) {
        problem = {"usage", std::nullopt, "points must be a whole number from 2 to 1000000"};
        return false;
    }
    if (periods < 0 || periods > kMaxPeriods) {
        problem = {"usage", std::nullopt, "periods must be a whole number from 1 to 10000"};
        return false;
    }
    const korvan::design::Answer* design_answer = nullptr;
    if (!SolveRequest(line, extra, design_answer, problem)) {
        return false;
    }
    try {
        samples.assign(points, WaveformPoint{});
        if (periods == 0) {
            korvan::design::SampleWaveform(design_answer->inputs, samples);
        } else {
            const double phase = design_answer->solution.figures.surge_phase;
            korvan::design::SampleStartUp(design_answer->inputs,
                                          std::isfinite(phase) ? phase : kUnboundedPhase, periods,
                                          samples.data(), samples.size());
        }
        windings = korvan::design::WindingCount(design_answer->inputs.circuit);
        return true;
    } catch (const korvan::design::DesignError& error) {
        problem = korvan::batch::DesignErrorProblem(error, korvan::batch::DesignNaming::kJson);
        return false;
    }
}

void AnswerProblem(const korvan::batch::DesignProblem& problem) {
    answer.clear();
    korvan::batch::AppendDesignProblem(answer, problem);
    answer += '\n';
}

}  // namespace

extern "C" {

// Answers one request line (without its line end); returns the answer, a
// JSON object and "\n". Both texts are given by bytes and length.
const char* korvan_answer(const char* request, std::size_t request_size, const char* separator,
                          std::size_t separator_size) {
    answer.clear();
    const std::string_view separator_text(separator, separator_size);
    if (const std::string problem = korvan::batch::SeparatorProblem(separator_text);
        !problem.empty()) {
        korvan::batch::AppendJsonError(answer, "usage", problem);
        answer += '\n';
        return answer.data();
    }
    korvan::batch::AnswerJsonLine(std::string_view(request, request_size), answer,
                                  separator_text[0]);
    return answer.data();
}

// Answers one design request line as `rectcalc design --jsonl
// --decimal-separator separator` does: the answer and "\n".
const char* korvan_design_answer(const char* request, std::size_t request_size,
                                 const char* separator, std::size_t separator_size) {
    answer.clear();
    char extra = '\0';
    std::string problem;
    if (!DesignSeparator(std::string_view(separator, separator_size), extra, problem)) {
        AnswerProblem({"usage", std::nullopt, problem});
        return answer.data();
    }
    const korvan::design::Answer* design_answer = nullptr;
    korvan::batch::DesignProblem problem_of_request;
    if (SolveRequest(std::string_view(request, request_size), extra, design_answer,
                     problem_of_request)) {
        korvan::batch::AppendDesignAnswer(answer, *design_answer);
    } else {
        korvan::batch::AppendDesignProblem(answer, problem_of_request);
    }
    answer += '\n';
    return answer.data();
}

// The figures table of the design of one request line, as the design page
// shows it and copies it (pages/design_answer.h), its numbers written with
// the separator:
//   {"heads": [item, column, ...],
//    "rows": [{"caption": ..., "cells": [text, ...]}, ...],
//    "copied_heads": [item, value, unit, column, ...],
//    "copied_rows": [[caption, value, unit, value, ...], ...]}
// where a copied row holds the copied table's columns in its order; or the
// problem as korvan_design_answer answers it, and "\n".
const char* korvan_design_table(const char* request, std::size_t request_size,
                                const char* separator, std::size_t separator_size) {
    answer.clear();
    char extra = '\0';
    std::string problem_text;
    const std::string_view separator_text(separator, separator_size);
    if (!DesignSeparator(separator_text, extra, problem_text)) {
        AnswerProblem({"usage", std::nullopt, problem_text});
        return answer.data();
    }
    const korvan::design::Answer* design_answer = nullptr;
    korvan::batch::DesignProblem problem;
    if (!SolveRequest(std::string_view(request, request_size), extra, design_answer, problem)) {
        AnswerProblem(problem);
        return answer.data();
    }
    const korvan::pages::AnswerTable table =
        korvan::pages::MakeAnswerTable(*design_answer, separator_text[0]);
    const auto text = [](std::string_view value) {
        korvan::batch::AppendJsonString(answer, value);
    };
    answer += "{\"heads\": [";
    text(table.item_caption);
    for (const korvan::pages::AnswerColumn& column : table.columns) {
        answer += ", ";
        text(column.caption);
    }
    answer += "], \"rows\": [";
    // The rows the page shows: those with a caption.
    bool first = true;
    for (const korvan::pages::AnswerRow& row : table.rows) {
        if (row.caption.empty()) {
            continue;
        }
        answer += first ? "{\"caption\": " : ", {\"caption\": ";
        first = false;
        text(row.caption);
        answer += ", \"cells\": [";
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            answer += c == 0 ? "" : ", ";
            text(row.cells[c].caption_text);
        }
        answer += "]}";
    }
    // The copied table: the unit after the first value.
    answer += "], \"copied_heads\": [";
    text(table.copied_item_caption);
    for (std::size_t i = 0; i < table.copied_order.size(); ++i) {
        answer += ", ";
        text(table.columns[table.copied_order[i]].copied_caption);
        if (i == 0) {
            answer += ", ";
            text(table.copied_unit_caption);
        }
    }
    answer += "], \"copied_rows\": [";
    first = true;
    for (const korvan::pages::AnswerRow& row : table.rows) {
        if (row.caption.empty()) {
            continue;
        }
        answer += first ? "[" : ", [";
        first = false;
        text(row.caption);
        for (std::size_t i = 0; i < table.copied_order.size(); ++i) {
            answer += ", ";
            text(row.cells[table.copied_order[i]].plain_text);
            if (i == 0) {
                answer += ", ";
                text(row.unit);
            }
        }
        answer += ']';
    }
    answer += "]}\n";
    return answer.data();
}

// The design a design file's text holds (UTF-8, without a byte order mark),
// as the design window reads one: {"kind": ..., "texts": {member: text, ...},
// "unknown": [member, ...]}, or {"problem": ...} in rectcalc's words.
const char* korvan_read_design(const char* text, std::size_t text_size) {
    answer.clear();
    const auto read = korvan::batch::ReadDesignFile(std::string_view(text, text_size));
    if (const std::string* problem = std::get_if<std::string>(&read)) {
        answer += "{\"problem\": ";
        korvan::batch::AppendJsonString(answer, *problem);
        answer += '}';
        return answer.data();
    }
    const korvan::batch::DesignFileContents& contents =
        std::get<korvan::batch::DesignFileContents>(read);
    answer += "{\"kind\": ";
    korvan::batch::AppendJsonString(answer, korvan::design::CircuitName(contents.circuit));
    answer += ", \"texts\": {";
    for (std::size_t i = 0; i < contents.texts.size(); ++i) {
        answer += i == 0 ? "" : ", ";
        korvan::batch::AppendJsonString(answer, korvan::design::FieldKey(contents.texts[i].first));
        answer += ": ";
        korvan::batch::AppendJsonString(answer, contents.texts[i].second);
    }
    answer += "}, \"unknown\": [";
    for (std::size_t i = 0; i < contents.unknown.size(); ++i) {
        answer += i == 0 ? "" : ", ";
        korvan::batch::AppendJsonString(answer, contents.unknown[i]);
    }
    answer += "]}";
    return answer.data();
}

// One period of the design's steady state at `points` instants (2 to
// 1000000), as the CSV of `rectcalc design --waveform`: a header, then time,
// load_voltage, diode_current, winding_current and one source_voltage_N per
// winding, each the shortest text of its double, records ended by CRLF. A
// request that fails gives its answer line instead (a JSON object and "\n").
const char* korvan_design_waveform(const char* request, std::size_t request_size,
                                   std::size_t points, const char* separator,
                                   std::size_t separator_size) {
    int windings = 0;
    korvan::batch::DesignProblem problem;
    if (!SampleDesign(std::string_view(request, request_size),
                      std::string_view(separator, separator_size), points, 0, windings, problem)) {
        AnswerProblem(problem);
        return answer.data();
    }
    answer.clear();
    korvan::batch::AppendWaveformCsvHeader(answer, windings);
    for (const WaveformPoint& point : samples) {
        korvan::batch::AppendWaveformCsvRecord(answer, point, windings);
    }
    return answer.data();
}

}  // extern "C"

namespace {

// The samples of korvan_design_samples (periods 0) and of
// korvan_design_startup_samples.
const double* SamplesOf(const char* request, std::size_t request_size, std::size_t points,
                        int periods, const char* separator, std::size_t separator_size) {
    int windings = 0;
    korvan::batch::DesignProblem problem;
    if (!SampleDesign(std::string_view(request, request_size),
                      std::string_view(separator, separator_size), points, periods, windings,
                      problem)) {
        AnswerProblem(problem);
        return nullptr;
    }
    answer.clear();
    static_assert(alignof(WaveformPoint) == alignof(double));
    return &samples.front().time;
}

}  // namespace

extern "C" {

// The same period as doubles, for drawing: `points` samples laid out as
// korvan_sample_layout says (the sources of windings a circuit lacks are 0),
// valid until the next call. A request that fails gives nullptr, and its
// answer line as korvan_design_answer gives it.
const double* korvan_design_samples(const char* request, std::size_t request_size,
                                    std::size_t points, const char* separator,
                                    std::size_t separator_size) {
    return SamplesOf(request, request_size, points, 0, separator, separator_size);
}

// The start-up of the same design, as `rectcalc design --waveform-startup
// --periods periods` samples it: switched on with the capacitor empty at the
// answer's surge_phase (90 degrees, winding 1's crest, where the surge has no
// bound), `points` samples evenly spaced from the switch-on (time 0) over
// `periods` periods (1 to 10000), laid out as korvan_design_samples lays
// them out. A request that fails gives nullptr, and its answer line.
const double* korvan_design_startup_samples(const char* request, std::size_t request_size,
                                            std::size_t points, int periods, const char* separator,
                                            std::size_t separator_size) {
    if (periods < 1) {
        AnswerProblem({"usage", std::nullopt, "periods must be a whole number from 1 to 10000"});
        return nullptr;
    }
    return SamplesOf(request, request_size, points, periods, separator, separator_size);
}

// The layout of korvan_design_samples' samples, as JSON:
// {"stride": 7, "columns": {"time": 0, "load_voltage": 1, ...}}.
const char* korvan_sample_layout() {
    answer = "{\"stride\": " + std::to_string(kSampleStride) + ", \"columns\": {";
    const char* separator = "";
    for (const SampleColumn& column : kSampleColumns) {
        answer += separator;
        answer += '"';
        answer += column.name;
        answer += "\": " + std::to_string(column.index);
        separator = ", ";
    }
    answer += "}}";
    return answer.data();
}

// A figure for people, as `rectcalc design` prints it: design::FormatValue of
// the value in the unit (UTF-8 bytes), four digits, the separator for '.'. A
// separator that the design calls refuse gives nullptr, and the problem as
// the text.
const char* korvan_format_value(double value, const char* unit, std::size_t unit_size,
                                const char* separator, std::size_t separator_size) {
    char extra = '\0';
    std::string problem;
    const std::string_view separator_text(separator, separator_size);
    if (!DesignSeparator(separator_text, extra, problem)) {
        answer = problem;
        return nullptr;
    }
    answer =
        korvan::design::FormatValue(value, std::string_view(unit, unit_size), 4, separator_text[0]);
    return answer.data();
}

// A number for machines: design::FormatPlain, the shortest text that reads
// back to the same double, laid out as JavaScript prints numbers.
const char* korvan_format_plain(double value) {
    answer = korvan::design::FormatPlain(value);
    return answer.data();
}

// The text the last call handed back, or the problem it left where it
// returned nullptr; of length korvan_answer_size().
const char* korvan_answer_text() {
    return answer.data();
}

std::size_t korvan_answer_size() {
    return answer.size();
}

}  // extern "C"

// The calculation for the browser: the module's buildReport (report_api.js)
// hands over one request of rectcalc's batch mode, as the UTF-8 bytes of a
// JSON line, and gets back the answer line that rectcalc --jsonl writes for
// it, made by the same code.
//
// The design page's designAnswer and designWaveform hand over one request of
// `rectcalc design --jsonl` and get back its answer line, or the waveform CSV
// that `rectcalc design ... --waveform` writes for the same design.
//
// The decimal separator is given with each call and passed on with the
// request. A separator that rectcalc's --decimal-separator refuses gives a usage
// answer with rectcalc's words for it.

#include <cstddef>
#include <string>
#include <string_view>

#include <vector>

#include "design.h"
#include "design_json.h"
#include "json_writer.h"
#include "jsonl.h"
#include "names.h"

namespace {

std::string answer;
std::vector<double> samples;

}  // namespace

extern "C" {

// Answers one request line (without its line end); returns the answer, a
// JSON object and "\n", valid until the next call. Its length is
// korvan_answer_size(). Both texts are given by bytes and length.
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

// Answers one design request line as `rectcalc design --jsonl` does (texts
// with '.' only); the answer and "\n", valid until the next call, of length
// korvan_answer_size().
const char* korvan_design_answer(const char* request, std::size_t request_size) {
    answer.clear();
    korvan::batch::AnswerDesignJsonLine(std::string_view(request, request_size), answer, '\0');
    return answer.data();
}

// One period of the design's steady state at `points` instants (2 to
// 1000000), as the CSV of `rectcalc design --waveform`: a header, then time,
// load_voltage, diode_current, winding_current and one source_voltage_N per
// winding, each the shortest text of its double, records ended by CRLF. A
// request that fails gives its answer line instead (a JSON object and "\n").
// Valid until the next call, of length korvan_answer_size().
const char* korvan_design_waveform(const char* request, std::size_t request_size,
                                   std::size_t points) {
    answer.clear();
    korvan::design::Answer design_answer;
    korvan::batch::DesignProblem problem;
    const std::string_view line(request, request_size);
    if (points < 2 || points > 1000000) {
        problem = {"usage", "", "points must be a whole number from 2 to 1000000"};
    } else if (korvan::batch::SolveDesignJsonLine(line, '\0', design_answer, problem)) {
        try {
            std::vector<korvan::design::WaveformPoint> samples(points);
            korvan::design::SampleWaveform(design_answer.inputs, samples);
            const int windings = korvan::design::WindingCount(design_answer.inputs.circuit);
            korvan::batch::AppendWaveformCsvHeader(answer, windings);
            for (const korvan::design::WaveformPoint& point : samples) {
                korvan::batch::AppendWaveformCsvRecord(answer, point, windings);
            }
            return answer.data();
        } catch (const korvan::design::DesignError& error) {
            answer.clear();
            problem = korvan::batch::DesignErrorProblem(error, korvan::batch::DesignNaming::kJson);
        }
    }
    korvan::batch::AppendDesignProblem(answer, problem);
    answer += '\n';
    return answer.data();
}

// The same period as numbers, for drawing: `points` rows of time,
// load_voltage, diode_current, winding_current and three source voltages
// (the unused ones 0), valid until the next call. A request that fails gives
// nullptr, and its answer line as korvan_design_answer gives it.
const double* korvan_design_samples(const char* request, std::size_t request_size,
                                    std::size_t points) {
    answer.clear();
    korvan::design::Answer design_answer;
    korvan::batch::DesignProblem problem;
    if (points < 2 || points > 1000000) {
        problem = {"usage", "", "points must be a whole number from 2 to 1000000"};
    } else if (korvan::batch::SolveDesignJsonLine(std::string_view(request, request_size), '\0',
                                                  design_answer, problem)) {
        try {
            std::vector<korvan::design::WaveformPoint> wave(points);
            korvan::design::SampleWaveform(design_answer.inputs, wave);
            samples.clear();
            for (const korvan::design::WaveformPoint& point : wave) {
                samples.insert(samples.end(), {point.time, point.load_voltage, point.diode_current,
                                               point.winding_current, point.source_voltage[0],
                                               point.source_voltage[1], point.source_voltage[2]});
            }
            return samples.data();
        } catch (const korvan::design::DesignError& error) {
            problem = korvan::batch::DesignErrorProblem(error, korvan::batch::DesignNaming::kJson);
        }
    }
    korvan::batch::AppendDesignProblem(answer, problem);
    answer += '\n';
    return nullptr;
}

std::size_t korvan_answer_size() {
    return answer.size();
}

}  // extern "C"

// The calculation for the browser: the module's buildReport (report_api.js)
// hands over one request of rectcalc's batch mode, as the UTF-8 bytes of a
// JSON line, and gets back the answer line that rectcalc --jsonl writes for
// it, made by the same code.
//
// The decimal separator is given with each call and passed on with the
// request. A separator that rectcalc's --decimal-separator refuses gives a usage
// answer with rectcalc's words for it.

#include <cstddef>
#include <string>
#include <string_view>

#include "json_writer.h"
#include "jsonl.h"
#include "names.h"

namespace {

std::string answer;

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

std::size_t korvan_answer_size() {
    return answer.size();
}

}  // extern "C"

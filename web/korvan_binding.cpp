// The calculation for the browser: a C interface that the module's
// buildReport (report_api.js) calls with the UTF-8 bytes of its texts.
//
// One call leaves one answer behind, read back string by string:
//   kAnswerLines  the report lines, in order
//   kAnswerError  two strings, the error class and its message
// The class names and messages are those of rectcalc --jsonl, usage errors
// (an unknown kind, a separator that is not one ASCII character) included.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"
#include "numeric_text.h"
#include "rectifier.h"

namespace {

using korvan::TRectifierKind;

constexpr int kAnswerLines = 0;
constexpr int kAnswerError = 1;

struct KindName {
    std::string_view name;
    TRectifierKind kind;
};

// The names rectcalc takes.
constexpr KindName kKindNames[] = {
    {"half-wave", TRectifierKind::rkSinglePhaseHalfWave},
    {"full-wave", TRectifierKind::rkSinglePhaseFullWave},
    {"bridge", TRectifierKind::rkSinglePhaseBridge},
    {"three-phase-half-wave", TRectifierKind::rkThreePhaseHalfWave},
    {"three-phase-bridge", TRectifierKind::rkThreePhaseBridge},
};

std::vector<std::string> answer;

int Error(std::string class_name, std::string message) {
    answer = {std::move(class_name), std::move(message)};
    return kAnswerError;
}

// Sets the separator for one call and puts the previous one back.
class SeparatorForCall {
  public:
    explicit SeparatorForCall(char separator) : previous_(korvan::DecimalSeparator()) {
        korvan::SetDecimalSeparator(separator);
    }
    ~SeparatorForCall() { korvan::SetDecimalSeparator(previous_); }
    SeparatorForCall(const SeparatorForCall&) = delete;
    SeparatorForCall& operator=(const SeparatorForCall&) = delete;

  private:
    char previous_;
};

}  // namespace

extern "C" {

// Computes one report; returns kAnswerLines or kAnswerError. Every text is
// given by its bytes and length, so a text may hold any byte, NUL included.
int korvan_build_report(const char* kind, std::size_t kind_size, const char* drop,
                        std::size_t drop_size, const char* volt, std::size_t volt_size,
                        const char* res, std::size_t res_size, const char* separator,
                        std::size_t separator_size) {
    const std::string_view kind_name(kind, kind_size);
    const KindName* found = nullptr;
    for (const KindName& entry : kKindNames) {
        if (entry.name == kind_name) {
            found = &entry;
        }
    }
    if (found == nullptr) {
        return Error("usage", "unknown kind \"" + std::string(kind_name) + "\"");
    }
    if (separator_size != 1 || static_cast<unsigned char>(separator[0]) >= 0x80) {
        return Error("usage", "the decimal separator must be one ASCII character");
    }
    const SeparatorForCall separator_for_call(separator[0]);
    try {
        const korvan::TRectifierReport report = korvan::BuildRectifierReport(
            found->kind, std::string_view(drop, drop_size), std::string_view(volt, volt_size),
            std::string_view(res, res_size));
        answer.assign(report.begin(), report.end());
        return kAnswerLines;
    } catch (const korvan::Exception& error) {
        return Error(error.ClassName(), error.Message());
    }
}

std::size_t korvan_answer_count() {
    return answer.size();
}

const char* korvan_answer_data(std::size_t index) {
    return answer[index].data();
}

std::size_t korvan_answer_size(std::size_t index) {
    return answer[index].size();
}

}  // extern "C"

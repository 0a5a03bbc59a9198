// rectcalc --jsonl: JSON Lines in, one JSON answer per line out; the line
// loop is shared with rectcalc design --jsonl.
#include <functional>
#include <string>
#include <vector>

#include "byte_streams.h"
#include "commands.h"
#include "jsonl.h"

namespace korvan::rectcalc {

int AnswerInputLines(const std::function<void(std::string_view, std::string&)>& answer) {
    constexpr std::size_t kBlockSize = 1 << 20;
    std::vector<char> block(kBlockSize);
    std::string pending;  // an incomplete line carried over to the next block
    OutputBuffer out;
    for (;;) {
        const std::size_t got = ReadStdin(block.data(), block.size());
        if (got == 0) {
            break;
        }
        std::string_view data(block.data(), got);
        std::size_t newline = data.find('\n');
        if (!pending.empty() && newline != std::string_view::npos) {
            pending.append(data.substr(0, newline));
            answer(pending, out.Text());
            pending.clear();
            data.remove_prefix(newline + 1);
            newline = data.find('\n');
        }
        if (!pending.empty()) {
            pending.append(data);
        } else {
            while (newline != std::string_view::npos) {
                answer(data.substr(0, newline), out.Text());
                out.MaybeFlush();
                data.remove_prefix(newline + 1);
                newline = data.find('\n');
            }
            pending.assign(data);
        }
        // Every complete line read so far is answered before waiting for more.
        out.Flush();
    }
    if (!pending.empty()) {
        answer(pending, out.Text());
    }
    out.Flush();
    return 0;
}

int RunJsonLines(char separator) {
    return AnswerInputLines([separator](std::string_view line, std::string& out) {
        batch::AnswerJsonLine(line, out, separator);
    });
}

}  // namespace korvan::rectcalc

// rectcalc --jsonl: JSON Lines in, one JSON answer per line out; the line
// loop is shared with rectcalc design --jsonl.
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "byte_streams.h"
#include "commands.h"
#include "jsonl.h"

namespace korvan::rectcalc {

int AnswerInputLines(const std::function<void(std::string_view, std::string&)>& answer) {
    return AnswerInputLines(answer, std::numeric_limits<std::size_t>::max(), [](std::string&) {});
}

int AnswerInputLines(const std::function<void(std::string_view, std::string&)>& answer,
                     std::size_t line_limit, const std::function<void(std::string&)>& too_long) {
    constexpr std::size_t kBlockSize = 1 << 20;
    std::vector<char> block(kBlockSize);
    std::string pending;    // the start of a line carried over to the next block
    bool dropping = false;  // in a line already answered as too long
    OutputBuffer out;
    for (;;) {
        const std::size_t got = ReadStdin(block.data(), block.size());
        if (got == 0) {
            break;
        }
        std::string_view data(block.data(), got);
        while (!data.empty()) {
            const std::size_t newline = data.find('\n');
            const bool ends = newline != std::string_view::npos;
            const std::string_view piece = data.substr(0, newline);
            data.remove_prefix(ends ? newline + 1 : data.size());
            if (dropping) {
                dropping = !ends;
                continue;
            }
            if (piece.size() > line_limit - pending.size()) {
                too_long(out.Text());
                pending.clear();
                dropping = !ends;
            } else if (!ends) {
                pending.append(piece);
            } else if (pending.empty()) {
                // A line within the block is answered where it lies.
                answer(piece, out.Text());
            } else {
                pending.append(piece);
                answer(pending, out.Text());
                pending.clear();
            }
            out.MaybeFlush();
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

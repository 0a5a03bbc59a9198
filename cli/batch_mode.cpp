// rectcalc --jsonl: JSON Lines in, one JSON answer per line out.
#include <string>
#include <vector>

#include "byte_streams.h"
#include "commands.h"
#include "jsonl.h"

namespace korvan::rectcalc {

int RunJsonLines(char separator) {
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
            batch::AnswerJsonLine(pending, out.Text(), separator);
            pending.clear();
            data.remove_prefix(newline + 1);
            newline = data.find('\n');
        }
        if (!pending.empty()) {
            pending.append(data);
        } else {
            while (newline != std::string_view::npos) {
                batch::AnswerJsonLine(data.substr(0, newline), out.Text(), separator);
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
        batch::AnswerJsonLine(pending, out.Text(), separator);
    }
    out.Flush();
    return 0;
}

}  // namespace korvan::rectcalc

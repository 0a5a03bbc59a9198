// rectcalc KIND DROP VOLT RES: the nine report lines, as the window shows them.
#include <string>

#include "byte_streams.h"
#include "commands.h"
#include "errors.h"

namespace korvan::rectcalc {

int RunReport(TRectifierKind kind, std::string_view drop, std::string_view volt,
              std::string_view res, char separator) {
    try {
        const TRectifierReport report = BuildRectifierReport(kind, drop, volt, res, separator);
        std::string out;
        for (const std::string& line : report) {
            out += line;
            out += '\n';
        }
        WriteStdout(out);
        return 0;
    } catch (const Exception& error) {
        WriteStderr(error.Message() + "\n");
        return 1;
    }
}

}  // namespace korvan::rectcalc

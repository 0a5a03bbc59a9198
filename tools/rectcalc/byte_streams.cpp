/*
 * Moves raw bytes between the program and its standard streams. UseBinaryStdio has to run before
 * the first read or write.
 */
#include "byte_streams.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace korvan::rectcalc {

void UseBinaryStdio() {
#ifdef _WIN32
    // In text mode Windows would write "\n" as "\r\n".
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void WriteStdout(std::string_view data) {
    if (!data.empty()) {
        std::fwrite(data.data(), 1, data.size(), stdout);
        std::fflush(stdout);
    }
}

void WriteStderr(std::string_view data) {
    if (!data.empty()) {
        std::fwrite(data.data(), 1, data.size(), stderr);
        std::fflush(stderr);
    }
}

// Returns 0 once the input has ended, which stops the caller's loop.
std::size_t ReadStdin(char* buffer, std::size_t size) {
    return std::fread(buffer, 1, size, stdin);
}

}  // namespace korvan::rectcalc

/*
 * Moves raw bytes over the standard streams: writes go through C stdio and are flushed at once,
 * while reads bypass its buffer and go straight to the descriptor.
 */
#include "byte_streams.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <climits>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace korvan::rectcalc {

void UseBinaryStdio() {
#ifdef _WIN32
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

std::size_t ReadStdin(char* buffer, std::size_t size) {
#ifdef _WIN32
    // _read returns its count as an int, so one call asks for at most INT_MAX bytes.
    const unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    const int got = _read(_fileno(stdin), buffer, count);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
#else
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size);
        // A signal that interrupts the wait is not the end of the input, so the read is repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
#endif
}

}  // namespace korvan::rectcalc

// Shared by the fuzz targets: a check that stops the run with a readable
// message, so that libFuzzer keeps the input as a crash and the replay test
// fails with the same text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace korvan::fuzz {

[[noreturn]] inline void Fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "fuzz check failed: %s\n  detail: '%.*s'\n", what,
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

}  // namespace korvan::fuzz

// KORVAN_FUZZ_CHECK(condition, what, detail): detail is shown as text.
#define KORVAN_FUZZ_CHECK(condition, what, detail) \
    do {                                           \
        if (!(condition)) {                        \
            ::korvan::fuzz::Fail(what, detail);    \
        }                                          \
    } while (false)

// Standard input and output as binary byte streams, the same on every platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvan::rectcalc {

// Puts stdin, stdout and stderr into binary mode where the platform distinguishes it,
// so that "\n" and "\r\n" pass through unchanged.
void UseBinaryStdio();

void WriteStdout(std::string_view data);
void WriteStderr(std::string_view data);

// Reads what stdin has ready, at least one byte, waiting only when nothing is
// there yet, so that a program that writes one request and waits for its
// answer gets it. Returns 0 only at the end of the input or on a read error.
std::size_t ReadStdin(char* buffer, std::size_t size);

// Collects output and hands it to stdout in large pieces, so that a long run
// keeps a bounded amount in memory.
class OutputBuffer {
  public:
    static constexpr std::size_t kFlushSize = 1 << 16;

    OutputBuffer() { text_.reserve(kFlushSize * 2); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer() { Flush(); }

    std::string& Text() { return text_; }
    // Writes out once enough has been collected.
    void MaybeFlush() {
        if (text_.size() >= kFlushSize) {
            Flush();
        }
    }
    void Flush() {
        WriteStdout(text_);
        text_.clear();
    }

  private:
    std::string text_;
};

}  // namespace korvan::rectcalc

// rectcalc: the rectifier report from the command line. See rectcalc(1).
#include "commands.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// The arguments in UTF-8, as on every other system. The C runtime hands
// them over in the ANSI code page, which has no "µ" or "Ω" (and garbles the
// quote of a rejected text), so they are read from the wide command line.
int MainWithUtf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return korvan::rectcalc::Main(argc, argv);
    }
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(size > 1 ? static_cast<std::size_t>(size - 1) : 0, '\0');
        if (size > 1) {
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
        }
        texts.push_back(std::move(text));
    }
    LocalFree(wide);
    std::vector<const char*> pointers;
    for (const std::string& text : texts) {
        pointers.push_back(text.c_str());
    }
    pointers.push_back(nullptr);
    return korvan::rectcalc::Main(count, pointers.data());
}

}  // namespace

int main(int argc, char** argv) {
    return MainWithUtf8Arguments(argc, argv);
}
#else
int main(int argc, char** argv) {
    return korvan::rectcalc::Main(argc, argv);
}
#endif

// Debian 12's emscripten ships a C++ library without std::bit_cast, although
// its compiler has the builtin behind it. Force-included in the WebAssembly
// build only (web/CMakeLists.txt); a library that has it is left alone.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif

// The processor's vector state before the command line computes. Standard C++ and the compiler's
// x86 intrinsics; nothing on other processors.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace cli {

#if defined(__x86_64__) || defined(__i386__)
// Parts of Qt Core (QCommandLineParser::parse among them) return with the upper halves of the AVX
// registers still marked in use. From then on every call between the program's SSE code and the
// AVX code of the C library (memcpy, sincos) pays a state transition: the batch ran three times
// slower than the same code in a program without that call. One vzeroupper marks them unused.
__attribute__((target("avx"))) inline void zeroUpperHalves() { _mm256_zeroupper(); }

inline void clearUpperVectorState()
{
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpperHalves();
}
#else
inline void clearUpperVectorState() { }
#endif

}  // namespace cli

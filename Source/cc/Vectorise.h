#pragma once

// Pixel loops written for the compiler's vectoriser, which this build's optimisation level
// leaves off. On x86-64 they are also built for AVX2, taken where the processor has it (the same
// integer arithmetic either way, twice as wide).
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
 #define VEXLO_VECTORISE __attribute__ ((optimize ("O3"), target_clones ("avx2", "default")))
#elif defined(__GNUC__) && ! defined(__clang__)
 #define VEXLO_VECTORISE __attribute__ ((optimize ("O3")))
#else
 #define VEXLO_VECTORISE
#endif

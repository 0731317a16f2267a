#pragma once

// Pixel loops written for the compiler's vectoriser. The files that hold them are built with -O3
// (CMakeLists.txt names them), the rest of the code with -O2; on x86-64 each such loop is also
// built for AVX2, taken where the processor has it (the same integer arithmetic either way, twice
// as wide). Both compilers build the same variants, so the sanitizers run what ships.
//
// A function marked so is called only from its own file: clang 14, given the mark on a declaration
// in another file, links that file's calls to the function that chooses the variant instead of to
// the variant it chooses.
//
// ThreadSanitizer instruments the variant chooser, which the loader runs before the sanitizer's
// runtime is up, so that build takes the one portable variant.
#if defined(__SANITIZE_THREAD__)
 #define VEXLO_THREAD_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define VEXLO_THREAD_SANITIZER 1
 #endif
#endif

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && defined(__linux__) \
    && ! defined(VEXLO_THREAD_SANITIZER)
 #define VEXLO_VECTORISE __attribute__ ((target_clones ("avx2", "default")))
#else
 #define VEXLO_VECTORISE
#endif

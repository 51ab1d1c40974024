// The vector instructions the document's scans (the loader's and the search's) may use, chosen
// at run time: SSE2, always there natively on x86-64 and in the 32-bit Windows program where
// the processor has it (from the Pentium 4 on), and AVX2 where the processor has it.
#pragma once

#if defined(__SSE2__) || (defined(__GNUC__) && defined(__i386__))
#define DOCUMENT_SIMD 1
#include <immintrin.h>
#if defined(__SSE2__)
#define SSE2_FUNCTION inline
#else
#define SSE2_FUNCTION __attribute__((target("sse2")))
#endif
#define AVX2_FUNCTION __attribute__((target("avx2")))
#if !defined(__EMSCRIPTEN__)
#define DOCUMENT_AVX2 1
#endif
#endif
// The browser's WebAssembly module, built with its 128-bit vectors, runs the SSE2 scans on them
// (emscripten maps the SSE2 intrinsics onto them) and has nothing wider; nor can it ask the
// processor what it has: every browser that runs the module has them. The search also has a
// scan of its own written for those vectors (wasm_simd128.h).
#if defined(__EMSCRIPTEN__) && defined(__wasm_simd128__)
#define DOCUMENT_WASM128 1
#include <wasm_simd128.h>
#include <cstdint>

// Whether any byte of the eight vectors is set: a step of 128 places tested by one
// v128.any_true.
inline bool any_set_wasm128(const v128_t* v) {
    return wasm_v128_any_true(
        wasm_v128_or(wasm_v128_or(wasm_v128_or(v[0], v[1]), wasm_v128_or(v[2], v[3])),
                     wasm_v128_or(wasm_v128_or(v[4], v[5]), wasm_v128_or(v[6], v[7]))));
}

// The set bytes of two vectors, one bit each, the first vector's in the low half.
inline uint32_t pair_mask_wasm128(const v128_t* v) {
    return static_cast<uint32_t>(wasm_i8x16_bitmask(v[0])) |
           static_cast<uint32_t>(wasm_i8x16_bitmask(v[1])) << 16;
}
#endif

// SIMD_WASM128 is the search's own scan in the module, which takes the place of AVX2 there;
// usable_simd never gives it (the loader has no such scan).
enum Simd { SIMD_NONE, SIMD_SSE2, SIMD_AVX2, SIMD_WASM128 };

// The widest the processor has, no wider than widest (a test knob's value, SIMD_AVX2 unless a
// test asks for less).
inline Simd usable_simd(int widest) {
#if defined(DOCUMENT_AVX2)
    if (widest >= SIMD_AVX2 && __builtin_cpu_supports("avx2")) return SIMD_AVX2;
    if (widest >= SIMD_SSE2 && __builtin_cpu_supports("sse2")) return SIMD_SSE2;
#elif defined(DOCUMENT_SIMD)
    if (widest >= SIMD_SSE2) return SIMD_SSE2;
#endif
    (void)widest;
    return SIMD_NONE;
}

// The benchmark generators' random numbers: splitmix64, small, fast and fully specified, so a
// generated file has the same bytes on every run and every machine.
#pragma once

#include <cstdint>

struct Random {
    uint64_t state;
};

inline uint64_t next_random(Random& random) {
    uint64_t z = (random.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A number from 0 to n - 1.
inline uint32_t below(Random& random, uint32_t n) {
    return static_cast<uint32_t>((next_random(random) >> 32) * n >> 32);
}

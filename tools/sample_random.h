#pragma once
// The sample data's own random numbers: splitmix64 with plain modulo reduction, so the
// generated database has the same bytes on every machine and with every standard library
// (the <random> distributions are free to differ between library versions).

#include <cstddef>
#include <cstdint>
#include <span>

namespace vdp::sample {

class TSampleRandom {
public:
    explicit TSampleRandom(uint64_t seed) : FState(seed) {}

    uint64_t Next() {
        uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. bound-1 (0 for a bound below 1).
    int Below(int bound) { return bound > 0 ? static_cast<int>(Next() % static_cast<uint64_t>(bound)) : 0; }
    // low .. high, both included.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Percent(int p) { return Below(100) < p; }
    bool PerMille(int p) { return Below(1000) < p; }

    template <typename T, size_t N> const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }
    const char* Pick(std::span<const char* const> items) {
        return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
    }

private:
    uint64_t FState;
};

} // namespace vdp::sample

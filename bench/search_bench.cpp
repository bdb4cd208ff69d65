// Song search over the sample database: the first text search (keys computed on the way), a
// warm text search, a search that falls back to consonants, and as the baseline one memmem
// pass over all cached keys laid end to end.

#include "sample_db.h"
#include "songs/normalize.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

using namespace vdp;

// Part of a line of lyrics as a user would type it: no accents, "v" for "bh".
const char* WarmQuery = "nadi svapna vara";
// Finds nothing in the first pass; its consonants do occur.
const char* FallbackQuery = "nd svpn";

struct TSample {
    TVdData Db;
    std::string Keys; // every song's Roman and English keys, end to end
    TSample() {
        BuildSampleDatabase(Db);
        for (TXMLNode* node : Db.Songs()->Items()) {
            auto* song = static_cast<TVdSong*>(node);
            song->FixStuff();
        }
    }
    void ClearKeys() {
        for (TXMLNode* node : Db.Songs()->Items()) {
            auto* song = static_cast<TVdSong*>(node);
            song->RomanKey.clear();
            song->EnglishKey.clear();
            song->ConsonantKey.clear();
        }
        Db.Change(); // as any edit would: the database's key index must look again
    }
    void Warm() {
        Db.Search("warm up");
        Keys.clear();
        for (TXMLNode* node : Db.Songs()->Items()) {
            auto* song = static_cast<TVdSong*>(node);
            Keys += song->RomanKey;
            Keys += '\n';
            Keys += song->EnglishKey;
            Keys += '\n';
        }
    }
};

TSample& Sample() {
    static TSample sample;
    return sample;
}

void BM_FirstTextSearch(benchmark::State& state) {
    TSample& s = Sample();
    for (auto _ : state) {
        state.PauseTiming();
        s.ClearKeys();
        state.ResumeTiming();
        TXMLNodeList hits = s.Db.Search(WarmQuery);
        benchmark::DoNotOptimize(hits.Count());
    }
    s.Warm();
}

void BM_WarmTextSearch(benchmark::State& state) {
    TSample& s = Sample();
    s.Warm();
    int count = 0;
    for (auto _ : state) {
        TXMLNodeList hits = s.Db.Search(WarmQuery);
        count = hits.Count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["hits"] = count;
}

void BM_ConsonantFallbackSearch(benchmark::State& state) {
    TSample& s = Sample();
    s.Warm();
    s.Db.Search(FallbackQuery); // consonant keys computed once
    int count = 0;
    for (auto _ : state) {
        TXMLNodeList hits = s.Db.Search(FallbackQuery);
        count = hits.Count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["hits"] = count;
}

// One pass of memmem over all keys, counting every occurrence of the query's Roman key.
void BM_BaselineMemmem(benchmark::State& state) {
    TSample& s = Sample();
    s.Warm();
    const std::string needle = NormalizeRomanW2A(Utf8ToUtf16(WarmQuery));
    int count = 0;
    for (auto _ : state) {
        count = 0;
        const char* p = s.Keys.data();
        const char* end = p + s.Keys.size();
        while (const void* hit = memmem(p, static_cast<size_t>(end - p), needle.data(), needle.size())) {
            ++count;
            p = static_cast<const char*>(hit) + needle.size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["hits"] = count;
    state.counters["key_MB"] = static_cast<double>(s.Keys.size()) / 1e6;
}

BENCHMARK(BM_FirstTextSearch)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WarmTextSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsonantFallbackSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMemmem)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

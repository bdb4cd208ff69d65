// Song search over the sample database, at its real size and at ten times that (the argument
// is the number of songs): the idle-time key preparation (keys and word index), a first search
// after it, a first search on a database whose keys were never prepared, a warm search and one
// falling back to consonants, the ranked list the window shows for queries of each kind; as the
// baseline, one memmem pass over all keys laid end to end. The ranked searches also report the
// word index's memory beside the database's text.
//
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true and read the
// medians.

#include "sample_db.h"
#include "songs/normalize.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>

namespace {

using namespace vdp;

// Part of a line of lyrics as a user would type it: no accents, "v" for "bh".
const char* WarmQuery = "nadi svapna vara";
// Finds nothing in the first pass; its consonants do occur.
const char* FallbackQuery = "nd svpn";

// The repaired sample database as text, made once per size; each case reads a fresh copy.
const std::string& SampleText(int songs) {
    static std::map<int, std::string> texts;
    std::string& text = texts[songs];
    if (text.empty()) {
        TVdData db;
        BuildSampleDatabase(db, songs);
        for (TXMLNode* node : db.Songs()->Items())
            static_cast<TVdSong*>(node)->FixStuff();
        text = db.IndentedText2("\t");
    }
    return text;
}

std::unique_ptr<TVdData> FreshDatabase(int songs) {
    auto db = std::make_unique<TVdData>();
    db->SetSource(SampleText(songs));
    return db;
}

// A database of the size asked for, its keys prepared; kept between cases.
TVdData& Prepared(int songs) {
    static std::map<int, std::unique_ptr<TVdData>> dbs;
    auto& db = dbs[songs];
    if (!db) {
        db = FreshDatabase(songs);
        db->PrepareSearch(INT_MAX);
    }
    return *db;
}

// Times `timed` on a fresh database of the size asked for, made with the clock stopped (its
// keys prepared too with `prepared`) and dropped the same way.
template <typename F> void OnFreshDatabase(benchmark::State& state, bool prepared, F timed) {
    const int songs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto db = FreshDatabase(songs);
        if (prepared) db->PrepareSearch(INT_MAX);
        state.ResumeTiming();
        timed(*db);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}

// What the window does while it is idle after a load.
void BM_PrepareSearch(benchmark::State& state) {
    OnFreshDatabase(state, false, [](TVdData& db) { benchmark::DoNotOptimize(db.PrepareSearch(INT_MAX)); });
}

// The first search of a session whose keys were prepared while the window was idle.
void BM_FirstSearchPrepared(benchmark::State& state) {
    OnFreshDatabase(state, true, [](TVdData& db) { benchmark::DoNotOptimize(db.Search(WarmQuery).Count()); });
}

// A search typed before any key was prepared: it computes them all.
void BM_FirstSearchUnprepared(benchmark::State& state) {
    OnFreshDatabase(state, false,
                    [](TVdData& db) { benchmark::DoNotOptimize(db.Search(WarmQuery).Count()); });
}

void BM_WarmTextSearch(benchmark::State& state) {
    TVdData& db = Prepared(static_cast<int>(state.range(0)));
    int count = 0;
    for (auto _ : state) {
        TXMLNodeList hits = db.Search(WarmQuery);
        count = hits.Count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["hits"] = count;
}

void BM_ConsonantFallbackSearch(benchmark::State& state) {
    TVdData& db = Prepared(static_cast<int>(state.range(0)));
    db.Search(FallbackQuery); // consonant keys computed once
    int count = 0;
    for (auto _ : state) {
        TXMLNodeList hits = db.Search(FallbackQuery);
        count = hits.Count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["hits"] = count;
}

// One pass of memmem over all keys, counting every occurrence of the query's Roman key.
void BM_BaselineMemmem(benchmark::State& state) {
    TVdData& db = Prepared(static_cast<int>(state.range(0)));
    std::string keys;
    for (TXMLNode* node : db.Songs()->Items())
        keys += db.SearchKeys(*static_cast<TVdSong*>(node)) + "\n";
    const std::string needle = NormalizeRomanW2A(Utf8ToUtf16(WarmQuery));
    int count = 0;
    for (auto _ : state) {
        count = 0;
        const char* p = keys.data();
        const char* end = p + keys.size();
        while (const void* hit = memmem(p, static_cast<size_t>(end - p), needle.data(), needle.size())) {
            ++count;
            p = static_cast<const char*>(hit) + needle.size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["hits"] = count;
    state.counters["key_MB"] = static_cast<double>(keys.size()) / 1e6;
}

// The ranked list for queries of each kind a user types.
const std::map<std::string, const char*> RankedQueries = {
    {"phrase", "nadi svapna vara"},      // a line's words, respelled
    {"order", "vara nadi svapna"},       // the same words in another order
    {"slip", "nadi svapna vaara jibon"}, // a doubled letter and a word that is not there
    {"common", "the clay lamp"},         // a translation phrase a thousand songs share
    {"typing", "ami tomar bha"},         // the last word still being typed
    {"native", ""},                      // the first two words of song 1's Bengali lyrics, below
};

void BM_RankedSearch(benchmark::State& state, std::string query) {
    TVdData& db = Prepared(static_cast<int>(state.range(0)));
    if (query.empty()) {
        const std::string native = db.Songs()->FindNode("n0001")->Val("n", "");
        query = native.substr(0, native.find(' ', native.find(' ') + 1));
    }
    size_t count = db.SearchRanked(query).Songs.size();
    for (auto _ : state) {
        count = db.SearchRanked(query).Songs.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["hits"] = static_cast<double>(count);
    state.counters["word_index_MB"] = static_cast<double>(db.WordIndex().MemoryBytes()) / 1e6;
    state.counters["words"] = static_cast<double>(db.WordIndex().WordCount());
    state.counters["db_text_MB"] =
        static_cast<double>(SampleText(static_cast<int>(state.range(0))).size()) / 1e6;
}

constexpr int Real = SampleSongCount;
constexpr int Tenfold = 10 * SampleSongCount;

BENCHMARK(BM_PrepareSearch)->Arg(Real)->Arg(Tenfold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstSearchPrepared)->Arg(Real)->Arg(Tenfold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstSearchUnprepared)->Arg(Real)->Arg(Tenfold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WarmTextSearch)->Arg(Real)->Arg(Tenfold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsonantFallbackSearch)->Arg(Real)->Arg(Tenfold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMemmem)->Arg(Real)->Arg(Tenfold)->Unit(benchmark::kMillisecond);

const int RegisterRanked = [] {
    for (const auto& [name, query] : RankedQueries)
        benchmark::RegisterBenchmark(("BM_RankedSearch/" + name).c_str(), BM_RankedSearch, query)
            ->Arg(Real)
            ->Arg(Tenfold)
            ->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace

BENCHMARK_MAIN();

// Speed of the document store on a song-database-sized document, each case next to a baseline
// built from pugixml and plain zlib calls: loading the compressed file, saving it, and the
// parts (inflating, parsing, rendering, deflating) on their own.
//
// Every case reports wall-clock time: loading and saving run on two threads.
// After the runs a summary prints each case against its baseline (medians when repeated).

#include "songdoc.h"

#include "util/strutil.h"
#include "xmlstore/deflatecodec.h"
#include "xmlstore/streams.h"
#include "xmlstore/textout.h"
#include "xmlstore/xmlfile.h"
#include "xmlstore/zstreams.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vdp::TCompressedXmlFile;

// Each case runs for at least this long unless --benchmark_min_time says otherwise.
constexpr double DefaultMinSeconds = 0.5;
bool GMinTimeGiven = false;

// The baseline's zlib calls: whole buffers, level 1, the text size known when inflating.
std::string Uncompress(const std::string& compressed, size_t textSize) {
    std::string text(textSize, '\0');
    uLongf size = static_cast<uLongf>(textSize);
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size,
                   reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK)
        throw std::runtime_error("uncompress failed");
    text.resize(size);
    return text;
}

std::string Compress(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), 1) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

// The document and everything derived from it, made once per process.
struct TFixture {
    std::string Folder;
    std::string LoadPath;     // the compressed file our load reads
    std::string BaselinePath; // the baseline's file: QuotedText, deflated at level 1
    std::string SavePath;     // where the save cases write
    std::unique_ptr<TCompressedXmlFile> Doc;
    std::string Text;       // our rendering of Doc
    std::string QuotedText; // the same with quoted attribute values, for pugixml
    std::string Compressed; // the content of LoadPath
    pugi::xml_document PugiDoc;
    size_t Nodes = 0;

    TFixture() {
        Folder = vdbench::MakeTempFolder("vdp-store-bench");
        LoadPath = Folder + "/songs.vdz";
        BaselinePath = Folder + "/songs.xml.z";
        SavePath = Folder + "/saved.vdz";
        Doc = std::make_unique<TCompressedXmlFile>("songs");
        // VDP_BENCH_DOC names a document to measure instead of the generated one (the shipped
        // database, say); VDP_BENCH_SCALE=N generates N times the songs (how a cost grows).
        vdbench::TSongDocShape shape;
        if (const char* scale = std::getenv("VDP_BENCH_SCALE"); scale && std::atoi(scale) > 0)
            shape.Songs *= std::atoi(scale);
        if (const char* given = std::getenv("VDP_BENCH_DOC"); given && *given)
            Doc->Load(vdp::Utf8ToUtf16(given));
        else
            vdbench::BuildSongDoc(*Doc, shape);
        Nodes = vdbench::CountNodes(*Doc);
        Text = Doc->IndentedText2("\t");
        QuotedText = vdbench::QuoteBareAttributes(Text);
        Doc->FileName = vdp::Utf8ToUtf16(LoadPath);
        Doc->Save();
        Doc->FileName = vdp::Utf8ToUtf16(SavePath);
        Compressed = vdbench::ReadWholeFile(LoadPath);
        vdbench::WriteFileDurably(BaselinePath, Compress(QuotedText));
        Check();
        std::fprintf(stderr,
                     "document: %zu elements, text %.2f MB, compressed %.2f MB (%.2fx), %zu leaves with EN=, "
                     "files in %s\n",
                     Nodes, Text.size() / 1e6, Compressed.size() / 1e6,
                     static_cast<double>(Text.size()) / static_cast<double>(Compressed.size()),
                     CountEncoded(), Folder.c_str());
    }
    ~TFixture() { vdbench::RemoveTree(Folder); }

    size_t CountEncoded() const {
        size_t n = 0;
        for (size_t at = Text.find(" EN="); at != std::string::npos; at = Text.find(" EN=", at + 1))
            ++n;
        return n;
    }

    // Makes sure that every case below handles the whole document before anything is timed.
    void Check() {
        auto fail = [this](const std::string& what) {
            std::fprintf(stderr, "store bench: %s\n", what.c_str());
            vdbench::RemoveTree(Folder);
            std::exit(2);
        };
        TCompressedXmlFile loaded("songs");
        loaded.Load(vdp::Utf8ToUtf16(LoadPath));
        if (loaded.IndentedText2("\t") != Text) fail("the loaded file does not render as the saved text");
        vdp::TMemoryStream compressed(Compressed);
        if (vdp::InflateAll(compressed) != Text) fail("the file does not inflate to the text");
        pugi::xml_parse_result r = PugiDoc.load_buffer(QuotedText.data(), QuotedText.size());
        if (!r) fail(std::string("pugixml cannot read the text: ") + r.description());
        size_t pugiNodes = 0;
        struct TCounter : pugi::xml_tree_walker {
            size_t* N;
            bool for_each(pugi::xml_node& node) override {
                if (node.type() == pugi::node_element) ++*N;
                return true;
            }
        } counter;
        counter.N = &pugiNodes;
        PugiDoc.traverse(counter);
        if (pugiNodes != Nodes) fail("pugixml sees a different number of elements");
        if (Uncompress(vdbench::ReadWholeFile(BaselinePath), QuotedText.size()) != QuotedText)
            fail("the baseline's file does not inflate to its text");
    }
};

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

void SetThroughput(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Fixture().Text.size()));
}

// Destroying a loaded tree is not part of loading: it happens with the clock stopped.
template <typename T> void DropUntimed(benchmark::State& state, std::unique_ptr<T>& doc) {
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
}

// The zlib variants of our cases: the engine used where ISA-L cannot be loaded.
struct TZlibOnly {
    TZlibOnly() { vdp::PreferZlib(true); }
    ~TZlibOnly() { vdp::PreferZlib(false); }
};

// ---------------------------------------------------------------- loading

void LoadOurs(benchmark::State& state) {
    TFixture& f = Fixture();
    const std::u16string name = vdp::Utf8ToUtf16(f.LoadPath);
    for (auto _ : state) {
        auto doc = std::make_unique<TCompressedXmlFile>("songs");
        doc->Load(name);
        benchmark::DoNotOptimize(doc->Count());
        DropUntimed(state, doc);
    }
    SetThroughput(state);
}

void LoadOursZlib(benchmark::State& state) {
    TZlibOnly zlib;
    LoadOurs(state);
}

// The whole file is read, inflated in one call (its size known in advance) and parsed.
// The baseline's file holds the quoted copy of our text, as pugixml needs quoted attribute values.
void LoadBaseline(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        std::string compressed = vdbench::ReadWholeFile(f.BaselinePath);
        std::string text = Uncompress(compressed, f.QuotedText.size());
        auto doc = std::make_unique<pugi::xml_document>();
        pugi::xml_parse_result r = doc->load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(r.status);
        DropUntimed(state, doc);
    }
    SetThroughput(state);
}

// ---------------------------------------------------------------- loading, in parts

void PartUncompress(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        std::string text = Uncompress(f.Compressed, f.Text.size());
        benchmark::DoNotOptimize(text.data());
    }
    SetThroughput(state);
}

void PartInflateAll(benchmark::State& state) {
    TFixture& f = Fixture();
    vdp::TMemoryStream compressed(f.Compressed);
    for (auto _ : state) {
        compressed.SetPosition(0);
        std::string text = vdp::InflateAll(compressed);
        benchmark::DoNotOptimize(text.data());
    }
    SetThroughput(state);
}

void PartInflateAllZlib(benchmark::State& state) {
    TZlibOnly zlib;
    PartInflateAll(state);
}

void PartParsePugixml(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        auto doc = std::make_unique<pugi::xml_document>();
        pugi::xml_parse_result r = doc->load_buffer(f.QuotedText.data(), f.QuotedText.size());
        benchmark::DoNotOptimize(r.status);
        DropUntimed(state, doc);
    }
    SetThroughput(state);
}

// pugixml's fastest form: parsing in place, in a buffer it may change (the copy is untimed).
void PartParsePugixmlInPlace(benchmark::State& state) {
    TFixture& f = Fixture();
    std::string buffer;
    for (auto _ : state) {
        state.PauseTiming();
        buffer = f.QuotedText;
        state.ResumeTiming();
        auto doc = std::make_unique<pugi::xml_document>();
        pugi::xml_parse_result r = doc->load_buffer_inplace(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(r.status);
        DropUntimed(state, doc);
    }
    SetThroughput(state);
}

// Our reader on the plain text, read from memory: no inflating, no file.
void PartParseOurs(benchmark::State& state) {
    TFixture& f = Fixture();
    vdp::TMemoryStream text(f.Text);
    for (auto _ : state) {
        text.SetPosition(0);
        auto doc = std::make_unique<TCompressedXmlFile>("songs");
        doc->Read(text);
        benchmark::DoNotOptimize(doc->Count());
        DropUntimed(state, doc);
    }
    SetThroughput(state);
}

// Tearing down a loaded tree (left out of the load cases above).
void PartFreeOurs(benchmark::State& state) {
    TFixture& f = Fixture();
    vdp::TMemoryStream text(f.Text);
    for (auto _ : state) {
        state.PauseTiming();
        text.SetPosition(0);
        auto doc = std::make_unique<TCompressedXmlFile>("songs");
        doc->Read(text);
        state.ResumeTiming();
        doc.reset();
    }
    SetThroughput(state);
}

// The same, with the tree out of the caches first, as a tree is freed long after its read:
// what the walk costs by itself, whatever the caches hold at either size.
void PartFreeOursCold(benchmark::State& state) {
    TFixture& f = Fixture();
    vdp::TMemoryStream text(f.Text);
    // Twice the largest cache of the machines measured here (32 MiB).
    std::vector<char> evict(64u << 20);
    for (auto _ : state) {
        state.PauseTiming();
        text.SetPosition(0);
        auto doc = std::make_unique<TCompressedXmlFile>("songs");
        doc->Read(text);
        for (size_t i = 0; i < evict.size(); i += 64)
            evict[i] = static_cast<char>(evict[i] + 1);
        benchmark::DoNotOptimize(evict.data());
        state.ResumeTiming();
        doc.reset();
    }
    SetThroughput(state);
}

// ---------------------------------------------------------------- saving

void SaveOurs(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state)
        f.Doc->Save();
    SetThroughput(state);
}

void SaveOursZlib(benchmark::State& state) {
    TZlibOnly zlib;
    SaveOurs(state);
}

struct TStringWriter : pugi::xml_writer {
    std::string Out;
    void write(const void* data, size_t size) override { Out.append(static_cast<const char*>(data), size); }
};

// Rendering with pugixml into a string, then deflating it in one call; no file.
void SaveBaseline(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        TStringWriter writer;
        f.PugiDoc.save(writer, "\t");
        std::string compressed = Compress(writer.Out);
        benchmark::DoNotOptimize(compressed.data());
    }
    SetThroughput(state);
}

// The same, then written to a file the way our save writes one (temporary, fsync, rename).
void SaveBaselineFile(benchmark::State& state) {
    TFixture& f = Fixture();
    const std::string path = f.Folder + "/baseline.xml.z";
    for (auto _ : state) {
        TStringWriter writer;
        f.PugiDoc.save(writer, "\t");
        vdbench::WriteFileDurably(path, Compress(writer.Out));
    }
    SetThroughput(state);
}

// Our rendering and deflating one after the other, in memory.
void SaveOursMemorySequential(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        std::string compressed = vdp::DeflateAll(f.Doc->IndentedText2("\t"));
        benchmark::DoNotOptimize(compressed.data());
    }
    SetThroughput(state);
}

// Our save without the file: rendering and deflating side by side, as Save does them.
void SaveOursMemoryPipelined(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        vdp::TMemoryStream out;
        vdp::TDeflateWriter zip(out);
        vdp::TTextOut text([&zip](std::string_view piece) { zip.Add(std::string(piece)); }, 256 * 1024);
        f.Doc->RenderText(text, "\t");
        zip.Finish();
        benchmark::DoNotOptimize(out.Data().data());
    }
    SetThroughput(state);
}

// ---------------------------------------------------------------- saving, in parts

void PartRenderOurs(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        std::string text = f.Doc->IndentedText2("\t");
        benchmark::DoNotOptimize(text.data());
    }
    SetThroughput(state);
}

void PartRenderPugixml(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        TStringWriter writer;
        f.PugiDoc.save(writer, "\t");
        benchmark::DoNotOptimize(writer.Out.data());
    }
    SetThroughput(state);
}

void PartCompress(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        std::string compressed = Compress(f.Text);
        benchmark::DoNotOptimize(compressed.data());
    }
    SetThroughput(state);
}

// ---------------------------------------------------------------- summary

// Passes everything on to the console and keeps each case's time for the summary.
class TSummaryReporter : public benchmark::ConsoleReporter {
public:
    TSummaryReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    FStats[name].Median = run.GetAdjustedRealTime() * Millis(run.time_unit);
                if (run.aggregate_name == "cv") FStats[name].Cv = run.real_accumulated_time; // a fraction
            } else {
                FTimes[name].push_back(run.GetAdjustedRealTime() * Millis(run.time_unit));
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        PrintSummary();
    }

private:
    struct TStat {
        double Median = -1; // ms; -1 when the case did not run
        double Cv = -1;     // standard deviation / mean over the repetitions; -1 when unknown
    };

    static double Millis(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1.0;
        default:
            return 1e3;
        }
    }

    // The aggregates the library computed, else the figures of the single runs.
    TStat Stat(const std::string& name) const {
        TStat stat;
        if (auto it = FStats.find(name); it != FStats.end()) stat = it->second;
        auto it = FTimes.find(name);
        if (stat.Median < 0 && it != FTimes.end() && !it->second.empty()) {
            std::vector<double> t = it->second;
            std::sort(t.begin(), t.end());
            size_t n = t.size();
            stat.Median = n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
        }
        return stat;
    }

    static std::string Cell(const TStat& s) {
        char buf[48];
        if (s.Median < 0) return "              -";
        if (s.Cv < 0)
            std::snprintf(buf, sizeof(buf), "%8.1f       ", s.Median);
        else
            std::snprintf(buf, sizeof(buf), "%8.1f ±%3.0f%% ", s.Median, s.Cv * 100);
        return buf;
    }

    // `goal`: the ratio the case should stay at or below (0 when it has none); the row says
    // whether the median meets it.
    void Row(const char* label, const std::string& ours, const std::string& base, double goal = 0) const {
        TStat a = Stat(ours), b = Stat(base);
        if (a.Median < 0 && b.Median < 0) return;
        char ratio[32] = "      -";
        if (a.Median > 0 && b.Median > 0) std::snprintf(ratio, sizeof(ratio), "%6.2fx", a.Median / b.Median);
        char verdict[48] = "";
        if (goal > 0 && a.Median > 0 && b.Median > 0)
            std::snprintf(verdict, sizeof(verdict), "  goal <= %.1fx: %s", goal,
                          a.Median / b.Median <= goal ? "met" : "NOT met");
        char line[320];
        std::snprintf(line, sizeof(line), "  %-36s %s %s %s%s\n", label, Cell(a).c_str(), Cell(b).c_str(),
                      ratio, verdict);
        GetOutputStream() << line;
    }

    void PrintSummary() const {
        const TFixture& f = Fixture();
        std::ostream& out = GetOutputStream();
        char head[512];
        std::snprintf(
            head, sizeof(head),
            "\nSummary: median wall-clock ms (± coefficient of variation over the repetitions);\n"
            "ratio = ours / baseline, below 1 is faster. Text %.2f MB, compressed %.2f MB, %zu elements.\n"
            "  %-36s %15s %15s %7s\n",
            f.Text.size() / 1e6, f.Compressed.size() / 1e6, f.Nodes, "case", "ours", "baseline", "ratio");
        out << head;
        Row("load (file)", "Load/ours", "Load/baseline", 0.6);
        Row("load (file), zlib fallback", "Load/ours_zlib", "Load/baseline");
        Row("save (file, fsync) / baseline mem", "Save/ours", "Save/baseline");
        Row("save (file, fsync) / baseline file", "Save/ours", "Save/baseline_file", 0.5);
        Row("save (file, fsync), zlib / baseline file", "Save/ours_zlib", "Save/baseline_file");
        Row("save in memory, pipelined", "Save/ours_memory_pipelined", "Save/baseline");
        Row("save in memory, sequential", "Save/ours_memory_sequential", "Save/baseline");
        Row("inflate (InflateAll / uncompress)", "Part/inflate_ours", "Part/uncompress");
        Row("inflate, zlib (InflateAll / uncompress)", "Part/inflate_ours_zlib", "Part/uncompress");
        Row("parse (ours / pugixml load_buffer)", "Part/parse_ours", "Part/parse_pugixml", 1.0);
        Row("parse (ours / pugixml in place)", "Part/parse_ours", "Part/parse_pugixml_inplace");
        Row("render (IndentedText2 / pugixml save)", "Part/render_ours", "Part/render_pugixml");
        Row("deflate level 1 (compress2)", "", "Part/compress");
        Row("free a loaded tree", "Part/free_ours", "");
        Row("free a loaded tree, out of the caches", "Part/free_ours_cold", "");
        out.flush();
    }

    std::map<std::string, TStat> FStats;
    std::map<std::string, std::vector<double>> FTimes;
};

void Register(const char* name, void (*fn)(benchmark::State&)) {
    auto* b = benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    if (!GMinTimeGiven) b->MinTime(DefaultMinSeconds);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) GMinTimeGiven = true;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    Register("Load/ours", LoadOurs);
    Register("Load/ours_zlib", LoadOursZlib);
    Register("Load/baseline", LoadBaseline);
    Register("Part/uncompress", PartUncompress);
    Register("Part/inflate_ours", PartInflateAll);
    Register("Part/inflate_ours_zlib", PartInflateAllZlib);
    Register("Part/parse_pugixml", PartParsePugixml);
    Register("Part/parse_pugixml_inplace", PartParsePugixmlInPlace);
    Register("Part/parse_ours", PartParseOurs);
    Register("Part/free_ours", PartFreeOurs);
    Register("Part/free_ours_cold", PartFreeOursCold);
    Register("Save/ours", SaveOurs);
    Register("Save/ours_zlib", SaveOursZlib);
    Register("Save/baseline", SaveBaseline);
    Register("Save/baseline_file", SaveBaselineFile);
    Register("Save/ours_memory_sequential", SaveOursMemorySequential);
    Register("Save/ours_memory_pipelined", SaveOursMemoryPipelined);
    Register("Part/render_ours", PartRenderOurs);
    Register("Part/render_pugixml", PartRenderPugixml);
    Register("Part/compress", PartCompress);

    Fixture(); // built before the first case, so that no case pays for it
    TSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

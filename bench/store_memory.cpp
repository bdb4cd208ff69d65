// Memory of a loaded song database against the size of its text.
//
// The parent builds the document, saves it (ours, and a pugixml-ready copy for comparison),
// frees everything and then starts itself afresh for each measurement, so that every load
// runs in a clean process: what the process holds after the load (resident set and heap) and
// its high-water mark during the load, each less what it had before.
//
//   vdp_store_memory [runs]
//
// VDP_BENCH_DOC=path measures that database (the shipped one, say) instead of the generated one.

#include "songdoc.h"

#include "util/strutil.h"
#include "xmlstore/xmlfile.h"
#include "xmlstore/zstreams.h"

#include <malloc.h>
#include <unistd.h>

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// VmRSS and VmHWM of this process, in bytes.
struct TStatus {
    long long Rss = 0, Hwm = 0;
};

TStatus ReadStatus() {
    TStatus s;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) s.Rss = std::atoll(line.c_str() + 6) * 1024;
        if (line.rfind("VmHWM:", 0) == 0) s.Hwm = std::atoll(line.c_str() + 6) * 1024;
    }
    return s;
}

// Bytes in use by the allocator, all arenas, large mapped blocks included, and the blocks the
// document store maps for the nodes and values of its reads.
long long HeapInUse() {
    struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd) + vdp::TNodeBlockScope::LiveBlockBytes();
}

// Where the heap of a loaded tree goes: node objects, child lists, names and values that do
// not fit in the strings themselves, attribute lists. Sizes as the allocator hands them out,
// with its 8-byte header.
struct TBreakdown {
    long long Nodes = 0, Lists = 0, Strings = 0, Attributes = 0, Count = 0;
};

long long Block(const void* p) {
    return p ? static_cast<long long>(malloc_usable_size(const_cast<void*>(p))) + 8 : 0;
}

long long StringHeap(const std::string& s) {
    return s.capacity() > 15 ? Block(s.data()) : 0;
}

// A value beside its nodes takes its bytes there; one of its own, a heap block.
long long ValueHeap(const vdp::TXMLNode& node) {
    const std::string_view v = node.Value();
    if (v.empty()) return 0;
    return node.ValuePlaced() ? static_cast<long long>(v.size()) : Block(v.data());
}

void Walk(const vdp::TXMLNode& node, TBreakdown& b, bool owned) {
    ++b.Count;
    // A node made by a read sits in a block of nodes, at its size rounded to 8 bytes.
    if (owned)
        b.Nodes += node.InBlock() ? static_cast<long long>((sizeof(node) + 7) & ~size_t(7)) : Block(&node);
    // A read places each element's slots beside its nodes, as many as it has.
    if (!node.Items().empty())
        b.Lists += node.SlotsPlaced() ? static_cast<long long>(node.SlotRoom() * sizeof(vdp::TXMLNode*))
                                      : Block(node.Items().data());
    b.Strings += (node.Name().Shared() ? 0 : StringHeap(node.Name())) + ValueHeap(node);
    if (const auto* lines = node.AttributeLines()) {
        if (lines->capacity() > 0) b.Attributes += Block(lines->data());
        for (const std::string& a : *lines)
            b.Attributes += StringHeap(a);
    }
    for (const vdp::TXMLNode* child : node.Items())
        Walk(*child, b, true);
}

std::string Uncompress(const std::string& compressed, size_t textSize) {
    std::string text(textSize, '\0');
    uLongf size = static_cast<uLongf>(textSize);
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size,
                   reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK) {
        std::fprintf(stderr, "uncompress failed\n");
        std::exit(2);
    }
    text.resize(size);
    return text;
}

// One measurement in a fresh process; prints "key value" lines for the parent.
int ChildMain(const std::string& mode, const std::string& path, size_t textSize) {
    malloc_trim(0);
    const TStatus before = ReadStatus();
    const long long heapBefore = HeapInUse();
    std::printf("rss_before %lld\nhwm_before %lld\nheap_before %lld\n", before.Rss, before.Hwm, heapBefore);
    std::fflush(stdout);
    if (mode == "ours") {
        auto doc = std::make_unique<vdp::TCompressedXmlFile>("songs");
        doc->Load(vdp::Utf8ToUtf16(path));
        malloc_trim(0);
        const TStatus after = ReadStatus();
        const long long heapAfter = HeapInUse();
        TBreakdown b;
        Walk(*doc, b, false);
        std::printf("rss_after %lld\nhwm_after %lld\nheap_after %lld\n", after.Rss, after.Hwm, heapAfter);
        std::printf("block_bytes %lld\n", static_cast<long long>(vdp::TNodeBlockScope::LiveBlockBytes()));
        std::printf("elements %lld\nnodes %lld\nlists %lld\nstrings %lld\nattributes %lld\nnode_size %zu\n",
                    b.Count, b.Nodes, b.Lists, b.Strings, b.Attributes, sizeof(vdp::TXMLNode));
        std::fflush(stdout);
        std::_Exit(0); // no need to tear the tree down
    }
    if (mode == "pugixml") {
        auto doc = std::make_unique<pugi::xml_document>();
        {
            std::string text = Uncompress(vdbench::ReadWholeFile(path), textSize);
            if (!doc->load_buffer(text.data(), text.size())) {
                std::fprintf(stderr, "pugixml cannot read the text\n");
                return 2;
            }
        }
        malloc_trim(0);
        const TStatus after = ReadStatus();
        const long long heapAfter = HeapInUse();
        std::printf("rss_after %lld\nhwm_after %lld\nheap_after %lld\n", after.Rss, after.Hwm, heapAfter);
        std::fflush(stdout);
        std::_Exit(0);
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}

std::string SelfPath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::map<std::string, long long> RunChild(const std::string& mode, const std::string& path, size_t textSize) {
    std::string cmd = "'";
    cmd += SelfPath();
    cmd += "' --child ";
    cmd += mode;
    cmd += " '";
    cmd += path;
    cmd += "' ";
    cmd += std::to_string(textSize);
    std::map<std::string, long long> values;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return values;
    char key[64];
    long long value = 0;
    while (std::fscanf(p, "%63s %lld", key, &value) == 2)
        values[key] = value;
    if (::pclose(p) != 0) values.clear();
    return values;
}

double MB(long long bytes) {
    return static_cast<double>(bytes) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0)
        return ChildMain(argv[2], argv[3], static_cast<size_t>(std::atoll(argv[4])));
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;

    const std::string folder = vdbench::MakeTempFolder("vdp-store-memory");
    const std::string ours = folder + "/songs.vdz";
    const std::string baseline = folder + "/songs.xml.z";
    size_t textSize = 0, quotedSize = 0;
    {
        vdp::TCompressedXmlFile doc("songs");
        if (const char* given = std::getenv("VDP_BENCH_DOC"); given && *given)
            doc.Load(vdp::Utf8ToUtf16(given));
        else
            vdbench::BuildSongDoc(doc);
        doc.FileName = vdp::Utf8ToUtf16(ours);
        doc.Save();
        std::string text = doc.IndentedText2("\t");
        textSize = text.size();
        std::string quoted = vdbench::QuoteBareAttributes(text);
        quotedSize = quoted.size();
        vdbench::WriteFileDurably(baseline, vdp::DeflateAll(quoted));
    }

    std::printf("text %.2f MB (%zu bytes); %d run(s) each, every one in a fresh process\n\n", MB(textSize),
                textSize, runs);
    std::printf("%-8s %4s %10s %10s %10s %8s %8s %8s\n", "loader", "run", "heap MB", "rss MB", "peak MB",
                "heap/txt", "rss/txt", "peak/txt");
    std::map<std::string, long long> last;
    bool ok = true;
    for (const char* mode : {"ours", "pugixml"}) {
        const bool isOurs = std::strcmp(mode, "ours") == 0;
        for (int r = 1; r <= runs; ++r) {
            auto v = RunChild(mode, isOurs ? ours : baseline, isOurs ? textSize : quotedSize);
            if (v.empty()) {
                std::printf("%-8s %4d  (failed)\n", mode, r);
                ok = false;
                continue;
            }
            const long long heap = v["heap_after"] - v["heap_before"];
            const long long rss = v["rss_after"] - v["rss_before"];
            const long long peak = v["hwm_after"] - v["rss_before"];
            const double t = static_cast<double>(textSize);
            std::printf("%-8s %4d %10.2f %10.2f %10.2f %8.2f %8.2f %8.2f\n", mode, r, MB(heap), MB(rss),
                        MB(peak), heap / t, rss / t, peak / t);
            if (isOurs) last = v;
        }
    }
    if (!last.empty()) {
        const long long total = last["nodes"] + last["lists"] + last["strings"] + last["attributes"];
        std::printf("\nour tree: %lld elements, sizeof(TXMLNode) = %lld bytes\n", last["elements"],
                    last["node_size"]);
        std::printf("  node objects  %8.2f MB (%.0f bytes each)\n", MB(last["nodes"]),
                    static_cast<double>(last["nodes"]) /
                        static_cast<double>(std::max(1LL, last["elements"] - 1)));
        std::printf("  child lists   %8.2f MB\n", MB(last["lists"]));
        std::printf("  names, values %8.2f MB (their bytes beside the nodes or in heap blocks)\n",
                    MB(last["strings"]));
        std::printf("  attributes    %8.2f MB\n", MB(last["attributes"]));
        std::printf("  blocks mapped %8.2f MB (nodes, lists and values placed there, and room to spare)\n",
                    MB(last["block_bytes"]));
        std::printf("  heap besides  %8.2f MB\n",
                    MB(last["heap_after"] - last["heap_before"] - last["block_bytes"]));
        const double ratio = static_cast<double>(total) / static_cast<double>(textSize);
        std::printf("  sum           %8.2f MB = %.2f x text\n", MB(total), ratio);
        const double heap = static_cast<double>(last["heap_after"] - last["heap_before"]);
        std::printf("heap of the tree %.2f MB = %.3f x text (goal <= 1.3 x: %s)\n", MB(heap),
                    heap / static_cast<double>(textSize),
                    heap <= 1.3 * static_cast<double>(textSize) ? "met" : "NOT met");
    }
    vdbench::RemoveTree(folder);
    return ok ? 0 : 1;
}

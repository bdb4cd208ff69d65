// The whole-process baseline of `vdp-tool search DB N`: the same compressed song database
// (attribute values quoted, as pugixml needs them) read in one piece, inflated by zlib into a
// growing buffer, parsed by pugixml, and the song's first line printed.
//
//   vdp_pugixml_search FILE NUMBER

#include <pugixml.hpp>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool Inflate(const std::string& in, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    out.resize(in.size() * 4);
    int r = Z_OK;
    while (r == Z_OK) {
        if (z.total_out == out.size()) out.resize(out.size() * 2);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        r = inflate(&z, Z_NO_FLUSH);
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vdp_pugixml_search FILE NUMBER\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string packed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string text;
    if (!Inflate(packed, text)) return 1;
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(text.data(), text.size())) return 1;
    char name[16];
    std::snprintf(name, sizeof name, "n%04d", std::atoi(argv[2]));
    const std::string lyrics = doc.child("vd").child("songs").child(name).child("r").text().as_string();
    std::printf("%s %s\n", name + 1, lyrics.substr(0, lyrics.find('\n')).c_str());
    return 0;
}

/*
 * Hands out numbers for nodes and finds the nodes again through one process-wide table. The table
 * has no lock, so calls must not overlap between threads.
 */
#include "xmlstore/nodetokens.h"

#include <unordered_map>

namespace vdp {

namespace {

struct TTokenRegistry {
    std::unordered_map<uint64_t, TXMLNode*> Nodes;
    uint64_t Next = 1000;
};

TTokenRegistry& Registry() {
    static TTokenRegistry registry;
    return registry;
}

} // namespace

uint64_t RegisterNodeToken(TXMLNode* node) {
    TTokenRegistry& registry = Registry();
    // Forgetting a token does not turn the counter back: 1000 is followed by 1001 even if 1000 is
    // gone.
    const uint64_t token = registry.Next++;
    registry.Nodes.emplace(token, node);
    return token;
}

void ForgetNodeToken(uint64_t token) {
    Registry().Nodes.erase(token);
}

TXMLNode* NodeOfToken(uint64_t token) {
    const auto& nodes = Registry().Nodes;
    const auto it = nodes.find(token);
    return it == nodes.end() ? nullptr : it->second;
}

} // namespace vdp

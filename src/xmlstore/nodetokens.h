#pragma once
// The tokens that name live nodes in the pages' links. A token is never reused, so the token of a
// deleted node finds nothing rather than whatever now sits at its old address.

#include <cstdint>

namespace vdp {

class TXMLNode;

// A new token for `node`.
uint64_t RegisterNodeToken(TXMLNode* node);
// The node is going: its token names nothing from now on.
void ForgetNodeToken(uint64_t token);
// The live node of `token`; nullptr for none.
TXMLNode* NodeOfToken(uint64_t token);

} // namespace vdp

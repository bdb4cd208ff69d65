#pragma once
// Accented letters written either way (one precomposed character, or a base letter followed by
// combining marks) must key alike; the keys take each letter's canonical decomposition.

namespace vdp {

// The ASCII character that the canonical decomposition (NFD) of `unit` begins with, or 0 when
// it has none or it begins with another character: 'a' for U+00E1 and U+0101, 'D' for U+1E0C,
// ';' for the Greek question mark, 0 for U+00F8 (no decomposition) and for combining marks.
char CanonicalBase(char16_t unit);

} // namespace vdp

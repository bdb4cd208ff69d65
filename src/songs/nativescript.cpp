// Unicode normalisation comes from ICU, which the desktop already carries (Qt uses it); the few
// spellings NFC leaves apart are joined here first.

#include "songs/nativescript.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace vdp {

namespace {

constexpr char16_t ZeroWidthNonJoiner = u'\u200C', ZeroWidthJoiner = u'\u200D';
constexpr char16_t KhandaTa = u'\u09CE', Ta = u'\u09A4', Virama = u'\u09CD';

const icu::Normalizer2* Nfc() {
    static const icu::Normalizer2* nfc = [] {
        UErrorCode error = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(error);
        return U_SUCCESS(error) ? n : nullptr;
    }();
    return nfc;
}

} // namespace

bool IsNativeWordChar(char16_t c) {
    if (c < 0x370) return false;
    if (c == u'\u0964' || c == u'\u0965') return false; // danda, double danda
    if (c >= 0x2000 && c <= 0x2BFF) return false;       // punctuation, symbols, arrows ...
    if (c >= 0x3000 && c <= 0x303F) return false;       // CJK punctuation
    if (c == u'\uFEFF' || c == u'\uFFFD') return false;
    return true;
}

bool HasNativeScript(std::u16string_view text) {
    for (char16_t c : text)
        if (IsNativeWordChar(c) && c != ZeroWidthJoiner && c != ZeroWidthNonJoiner) return true;
    return false;
}

std::u16string CanonicalNativeW(std::u16string_view text) {
    std::u16string spelled;
    spelled.reserve(text.size() + 8);
    bool plain = true; // nothing NFC could change: below the combining marks
    for (char16_t c : text) {
        if (c == ZeroWidthJoiner || c == ZeroWidthNonJoiner) continue;
        if (c == KhandaTa) {
            spelled += Ta;
            spelled += Virama;
            plain = false;
            continue;
        }
        if (c >= 0x300) plain = false;
        spelled += c;
    }
    const icu::Normalizer2* nfc = Nfc();
    if (plain || !nfc) return spelled;
    UErrorCode error = U_ZERO_ERROR;
    const icu::UnicodeString source(false, spelled.data(), static_cast<int32_t>(spelled.size()));
    if (nfc->isNormalized(source, error) && U_SUCCESS(error)) return spelled;
    error = U_ZERO_ERROR;
    const icu::UnicodeString normal = nfc->normalize(source, error);
    if (U_FAILURE(error)) return spelled;
    return std::u16string(normal.getBuffer(), static_cast<size_t>(normal.length()));
}

} // namespace vdp

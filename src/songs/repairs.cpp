// Repairs every song receives when the update merges it into the database.

#include "songs/vddata.h"
#include "util/strutil.h"

#include <algorithm>

namespace vdp {

namespace {

// Precomposed letters that are stored as a base letter and a combining mark.
char16_t DecomposedMark(char16_t c, char16_t& base) {
    // Returns the combining mark and sets `base`; for any other character it returns 0 and leaves
    // `base` alone. The mark is the acute U+0301 except for U+1E4B, which takes U+032D, below the
    // letter.
    switch (c) {
    case u'\u00C1':
        base = u'A';
        return u'\u0301';
    case u'\u00DA':
        base = u'U';
        return u'\u0301';
    case u'\u00E1':
        base = u'a';
        return u'\u0301';
    case u'\u00E9':
        base = u'e';
        return u'\u0301';
    case u'\u00FA':
        base = u'u';
        return u'\u0301';
    case u'\u0144':
        base = u'n';
        return u'\u0301';
    case u'\u0155':
        base = u'r';
        return u'\u0301';
    case u'\u015A':
        base = u'S';
        return u'\u0301';
    case u'\u015B':
        base = u's';
        return u'\u0301';
    case u'\u1E3F':
        base = u'm';
        return u'\u0301';
    case u'\u1E4B':
        base = u'n';
        return u'\u032D';
    default:
        return 0;
    }
}

// Changes one occurrence at most; on false the text is untouched, which FixEnglish uses to end its
// loop.
bool ReplaceFirst(std::string& text, const std::string& what, const std::string& with) {
    size_t i = text.find(what);
    if (i == std::string::npos) return false;
    text.replace(i, what.size(), with);
    return true;
}

} // namespace

// FixEnglish is not listed here because FixUnicode calls it last.
void TVdSong::FixStuff() {
    FixUnicode();
    FixMM();
    FixM2();
    FixCR();
}

void TVdSong::FixUnicode() {
    for (const char* field : {"r", "r2"}) {
        std::u16string text = WVal(field, u"");
        // Runs from the end so that an inserted mark shifts only positions already visited. U+00E1
        // becomes "a" and U+0301, one unit longer.
        for (size_t i = text.size(); i-- > 0;) {
            char16_t base = 0;
            if (char16_t mark = DecomposedMark(text[i], base)) {
                text[i] = base;
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(i) + 1, mark);
            }
        }
        FOCN(field, "")->SetUnicode(text);
    }
    FixEnglish();
}

void TVdSong::FixEnglish() {
    std::string text = Val("e", "");
    // One bracket pair a round: "&#91;i&#93;" becomes "<i>". The text is stored only after a
    // replacement.
    for (;;) {
        if (!ReplaceFirst(text, "&#91;", "<")) return;
        const bool closed = ReplaceFirst(text, "&#93;", ">");
        FOCN("e", "")->SetValue(text);
        // An opening bracket without a closing one is still converted and stored, but ends the
        // loop.
        if (!closed) return;
    }
}

void TVdSong::FixMM() {
    TXMLNode* mm = MM();
    if (!HasPrimaryLyrics())
        for (TXMLNode* media : mm->Items()) {
            media->SetName("mf2");
            media->Change();
        }

    auto hasSinger = [](const TXMLNode* m) { return m->BVal("g", false); };
    // Recordings with a singer first, each group in its own order.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (int i = mm->Count() - 1; i > 0; --i) {
            if (hasSinger(mm->Get(i)) && !hasSinger(mm->Get(i - 1))) {
                mm->Exchange(i - 1, i);
                exchanged = true;
            }
        }
    }

    for (TXMLNode* media : mm->Items())
        media->ClearAttributes();
    // Backwards, so a deletion does not move entries still to be checked. A missing URL reads as
    // empty and goes too, so the duplicate check below never pairs two empty ones.
    for (int i = mm->Count() - 1; i >= 0; --i) {
        const std::string url = mm->Get(i)->Val("u", "");
        if (url.find("/images/") != std::string::npos || url.size() < 10) mm->DeleteNode(i);
    }

    // Duplicates: a later copy goes, unless it has a singer and the earlier one has none.
    for (int i = mm->Count() - 1; i >= 1; --i) {
        const TXMLNode* later = mm->Get(i);
        const std::string url = later->Val("u", "");
        for (int j = i - 1; j >= 0; --j) {
            const TXMLNode* earlier = mm->Get(j);
            if (earlier->Val("u", "") != url) continue;
            if (hasSinger(later) && !hasSinger(earlier)) continue;
            mm->DeleteNode(i);
            // `later` is deleted now and must not be compared again.
            break;
        }
    }
}

void TVdSong::FixM2() {
    // An existing "m2" wins and "t2" is dropped; otherwise "t2" becomes "m2" with its content
    // kept.
    TXMLNode* t2 = ChildByName("t2");
    if (!t2) return;
    if (ChildByName("m2")) {
        DeleteNode(t2);
    } else {
        t2->SetName("m2");
        t2->Change();
    }
}

void TVdSong::FixCR() {
    for (const char* field : {"e", "n", "r"}) {
        TXMLNode* node = FOCN(field, "");
        // One carriage return anywhere leaves the whole field as it is, so a second run cannot
        // double them. Otherwise "a\nb" becomes "a\r\nb".
        if (node->Value().find('\r') != std::string::npos) continue;
        std::string text;
        text.reserve(node->Value().size() + 16);
        for (char c : node->Value()) {
            if (c == '\n') text.push_back('\r');
            text.push_back(c);
        }
        node->SetValue(text);
    }
}

} // namespace vdp

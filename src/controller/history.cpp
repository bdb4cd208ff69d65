/*
 * Moves song names between two newest-first lists. Either step takes the name it returns off its
 * list, so the caller must pass it to Add to make it the current entry.
 */
#include "controller/history.h"

#include <algorithm>

namespace vdp {

namespace {

void RemoveAll(std::vector<std::string>& list, const std::string& id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// `list` must not be empty, hence CanBack and CanForward.
std::string TakeFirst(std::vector<std::string>& list) {
    std::string first = list.front();
    list.erase(list.begin());
    return first;
}

} // namespace

void THistory::Load(const std::string& text) {
    FBack.clear();
    FForward.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // Skips blank lines and the gap inside "\r\n".
        if (end > start) FBack.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void THistory::Add(const std::string& id) {
    RemoveAll(FBack, id);
    FBack.insert(FBack.begin(), id);
}

std::string THistory::StepBack() {
    // Back C, B, A returns B, leaving A in Back and C first in Forward.
    const std::string current = TakeFirst(FBack);
    RemoveAll(FForward, current);
    FForward.insert(FForward.begin(), current);
    return TakeFirst(FBack);
}

std::string THistory::StepForward() {
    return TakeFirst(FForward);
}

} // namespace vdp

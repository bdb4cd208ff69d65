#pragma once
// The Back/Forward history of the songs viewed, by song name, newest first.

#include <string>
#include <vector>

namespace vdp {

class THistory {
public:
    // Reads the saved list (one song name per line, newest first); Forward starts empty.
    void Load(const std::string& text);
    // Makes `id` the newest entry, taking it out of wherever else it was in Back.
    void Add(const std::string& id);
    bool CanBack() const { return FBack.size() >= 2; }
    bool CanForward() const { return !FForward.empty(); }
    // Moves the newest entry over to Forward and takes the one before it off Back: the song to
    // show now (which ViewSong puts back on top). Only when CanBack.
    std::string StepBack();
    // Takes the newest entry off Forward: the song to show now. Only when CanForward.
    std::string StepForward();

    const std::vector<std::string>& Back() const { return FBack; }
    const std::vector<std::string>& Forward() const { return FForward; }

private:
    std::vector<std::string> FBack;
    std::vector<std::string> FForward;
};

} // namespace vdp

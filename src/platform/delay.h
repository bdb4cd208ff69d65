#pragma once
// Waiting without freezing the window, filtering repeated clicks, and handing web links to
// the desktop, each through the platform that runs the main loop. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

namespace vdp {

class TPlatform;

// Waits `milliseconds` while processing pending events. All delays share one running flag:
// a Delay that starts and ends inside another's event processing clears it, and the outer one
// then stops at once and answers false. True when the full time passed.
bool Delay(TPlatform& platform, int64_t milliseconds);

// Runs `job` on a worker thread while this thread keeps processing events, calling `tick`
// (when given) after each round of them; returns once the job is through, raising what it
// raised. Should event processing or `tick` raise, `abort` (when given) is called, so that the
// job can end early, and the worker is waited for before the exception goes on.
void RunBesideEvents(TPlatform& platform, const std::function<void()>& job,
                     const std::function<void()>& tick = {}, const std::function<void()>& abort = {});

// True when this action should be ignored: the same `key` as the last accepted action within
// the interval. A positive `interval` becomes the interval (initially 1000 ms) for later calls
// too; 0 keeps it; a negative one forgets the last time, so the next repeat is accepted.
bool IgnoreQuickClicks(TPlatform& platform, const std::string& key, int64_t interval);
// Forgets the last accepted action and restores the 1000 ms interval.
void ResetQuickClicks(TPlatform& platform);

// Begins with "http://" or "https://", in any letter case.
bool IsWebLink(const std::string& url);

// Hands an http:// or https:// link to the desktop's browser, unchanged; any other link is
// ignored, and so is a repeat of the same link within the quick-click interval.
void OpenURL(TPlatform& platform, const std::string& url);

} // namespace vdp

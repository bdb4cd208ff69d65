#include "controller/songdataupdate.h"

#include "songs/songmarkup.h"

#include "controller/server.h"
#include "controller/updatepages.h"
#include "controller/view.h"
#include "net/http.h"
#include "platform/delay.h"
#include "songs/vddata.h"
#include "util/buildconfig.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"

#include <atomic>

namespace vdp {

namespace {

// The received songs' numbers, one a line, each a link that opens its song.
std::string SongLinks(const std::string& numbers) {
    std::string links;
    for (size_t at = 0, end; (end = numbers.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string number = numbers.substr(at, end - at);
        links += CommandAnchor(CommandHref("song", number), number) + "\n";
    }
    return links;
}

} // namespace

namespace {

// The working state of one run.
struct TUpdateRun {
    std::string UpdateURL;
    std::string ResultHTML;
    bool Done = false;
    int32_t LastRN = -1;
    int32_t StartRN = 0;
    int Received = 0;
    int Errors = 0;
    // Why the run stopped, in a few plain words for the page's heading (the first error's).
    std::string Cause;

    void AddError(const std::string& text, const std::string& cause) {
        ++Errors;
        ResultHTML += "Error: " + text + "<br>";
        if (Cause.empty()) Cause = cause;
    }
};

// The page as the reader sees it: once `stop` is set, the next read raises, which ends the read.
class TStoppableRead : public TStream {
public:
    TStoppableRead(TStream& page, const std::atomic<bool>& stop) : FPage(page), FStop(stop) {}
    int64_t Read(void* buffer, int64_t count) override {
        if (FStop) throw EFileStreamError("stopped");
        return FPage.Read(buffer, count);
    }
    int64_t Write(const void*, int64_t) override { throw EFileStreamError("read-only"); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FPage.Seek(offset, origin); }
    int64_t Size() override { return FPage.Size(); }

private:
    TStream& FPage;
    const std::atomic<bool>& FStop;
};

// One answer of the server, read on a worker thread while the window stays live (and "Stop
// update" can end the read), merged only when the whole page is usable. False when the user
// stopped it meanwhile: nothing is merged then.
bool ProcessUpdate(TPlatform& platform, TVdData& data, TStream& page, TUpdateRun& run,
                   const std::function<bool()>& stopped) {
    try {
        std::atomic<bool> stop{false};
        TStoppableRead stoppable(page, stop);
        TReadUpdatePage read;
        const int32_t held = data.GetRN();
        RunBesideEvents(
            platform, [&] { read = ReadUpdatePage(stoppable, held); },
            [&] {
                if (stopped && stopped()) stop = true;
            },
            [&] { stop = true; });
        if (stop) return false;
        const TUpdatePage result = data.MergeUpdatePage(std::move(read));
        switch (result.Result) {
        case TUpdatePage::prNotAnUpdate:
            run.AddError("Did not receive update from server", "its answer was not a song update");
            break;
        case TUpdatePage::prUnusable:
            run.AddError("Did not receive usable data from the server", "its answer could not be used");
            break;
        case TUpdatePage::prMerged:
            run.Received += result.Merged;
            run.Done = !result.More;
            break;
        }
    } catch (const EFileStreamError& e) {
        // Merged in memory but not kept on disk: the next start asks for the same songs again.
        run.AddError("The song database could not be saved (" + HtmlEscape(e.what()) + ")",
                     "the song database could not be saved");
    } catch (const std::exception&) {
        run.AddError("Did not receive usable data from the server", "its answer could not be used");
    }
    return true;
}

} // namespace

TSongDataUpdate::TSongDataUpdate(TVdData& data, TVdView& view, const TServer& server)
    : FData(data), FView(view), FServer(server) {}

void TSongDataUpdate::Run() {
    TUpdateRun run;
    run.UpdateURL = FServer.UpdateServer() + "/?op=update&rn=";
    run.StartRN = FData.GetRN();
    bool failed = false;
    try {
        FView.ShowPage(MsgTitle(1) + "Please wait for a few moments...");
        Delay(FServer.Platform(), 100);
        do {
            const int32_t rn = FData.GetRN();
            if (rn <= run.LastRN && !run.Done) {
                run.AddError("Internal error RN=" + std::to_string(rn) +
                                 " LastRN=" + std::to_string(run.LastRN),
                             "it offered more songs but sent none");
                break;
            }
            run.LastRN = rn;
            // The page goes straight into one buffer that the reader reads; "Stop update" and
            // closing the window end the transfer itself.
            TMemoryStream page;
            TTransferControl control = FServer.Control(tkSongData);
            control.Cancelled = [this] { return Stopped && Stopped(); };
            const int code = FServer.Stream(run.UpdateURL + std::to_string(rn), page, control);
            Delay(FServer.Platform(), 100);
            if (code != 200) {
                if (Stopped && Stopped()) break;
                const std::string cause = HttpFailureText(code);
                if (code == HttpTooLarge)
                    run.AddError("The server's answer was larger than an update page may be.", cause);
                else if (code == HttpNoLibrary)
                    run.AddError("The update could not start: " + HtmlEscape(cause) + ".", cause);
                else
                    run.AddError(
                        "There was a problem getting the latest versions. <p>Check your internet connection, "
                        "try again later, or contact " +
                            std::string(config::SupportEmail) +
                            " if it looks like the problem is on our side.",
                        cause);
                break;
            }
            // Commands may have run while the page was fetched; what they point at may go now.
            if (BeforeMerge) BeforeMerge();
            if (!ProcessUpdate(FServer.Platform(), FData, page, run, Stopped)) break;
            Delay(FServer.Platform(), 100);
            if (run.Errors == 0 && run.Received > 0 && !run.Done) {
                FView.ShowPage(MsgTitle(1) + "Received " + std::to_string(run.Received) + " songs..." +
                               "<br>(Until " + HtmlEscape(FData.GetLatestDate()) + ")" +
                               "<p>Checking for more, please wait..." + "<p>" +
                               CommandAnchor(CommandHref("stop_update"), "Stop update"));
                Delay(FServer.Platform(), 1000);
            }
            if (run.Done || run.Errors > 0) break;
        } while (!(Stopped && Stopped()));

        if (run.Errors == 0 && run.Received == 0)
            run.ResultHTML = "Done: you already have all the latest data";
        if (run.Received > 0)
            run.ResultHTML = "Done: received " + std::to_string(run.Received) +
                             " new or updated translations:<br>" +
                             SongLinks(FData.GetUpdateList(run.StartRN, true)) + "<p>" + run.ResultHTML;
        // Nothing came and an error stopped it: the heading says so, naming the server and why.
        const std::string host = WebHost(FServer.UpdateServer());
        const std::string heading = run.Received == 0 && run.Errors > 0
                                        ? "<h2>The update from " +
                                              HtmlEscape(host.empty() ? FServer.UpdateServer() : host) +
                                              " failed: " + HtmlEscape(run.Cause) + "</h2>"
                                        : "<h2>Update complete</h2>";
        run.ResultHTML = heading + run.ResultHTML + BackLink("Back to the program");
    } catch (const std::exception&) {
        failed = true;
        run.ResultHTML += "<p>There was an error during the connection, sorry";
    }
    if (run.Received > 0) FView.SongsChanged();
    FView.ShowPage(run.ResultHTML);
    FView.SongDataUpdateEnded(run.Received, failed || run.Errors > 0);
}

} // namespace vdp

#include "controller/songspreload.h"

#include "songs/vddata.h"
#include "util/strutil.h"

namespace vdp {

TSongsPreload::TSongsPreload(std::u16string file)
    : FFile(std::move(file)), FStamp(StampOf(Utf16ToUtf8(FFile))) {
    if (!FStamp.Exists) return;
    FWorker = std::thread([this] {
        try {
            auto data = std::make_unique<TVdData>();
            data->Load(FFile);
            // A file replaced or written while it was read is read again by the controller.
            if (!data->ReadError() && StampOf(Utf16ToUtf8(FFile)) == FStamp) FData = std::move(data);
        } catch (...) {
            // The controller's own read meets the same fault and deals with it.
        }
    });
}

TSongsPreload::~TSongsPreload() {
    if (FWorker.joinable()) FWorker.join();
}

std::unique_ptr<TVdData> TSongsPreload::Take(const std::u16string& file) {
    if (FWorker.joinable()) FWorker.join();
    if (!FData || file != FFile || StampOf(Utf16ToUtf8(file)) != FStamp) return nullptr;
    return std::move(FData);
}

} // namespace vdp

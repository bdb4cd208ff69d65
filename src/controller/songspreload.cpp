#include "controller/songspreload.h"

#include "songs/vddata.h"
#include "util/strutil.h"

#include <sys/stat.h>

namespace vdp {

bool TSongsPreload::TIdentity::operator==(const TIdentity& other) const {
    return Device == other.Device && Inode == other.Inode && Size == other.Size &&
           Modified.tv_sec == other.Modified.tv_sec && Modified.tv_nsec == other.Modified.tv_nsec;
}

std::optional<TSongsPreload::TIdentity> TSongsPreload::IdentityOf(const std::u16string& file) {
    struct stat st {};
    if (::stat(Utf16ToUtf8(file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return TIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

TSongsPreload::TSongsPreload(std::u16string file) : FFile(std::move(file)), FIdentity(IdentityOf(FFile)) {
    if (!FIdentity) return;
    FWorker = std::thread([this] {
        try {
            auto data = std::make_unique<TVdData>();
            data->Load(FFile);
            // A file replaced or written while it was read is read again by the controller.
            if (!data->ReadError() && IdentityOf(FFile) == FIdentity) FData = std::move(data);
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
    if (!FData || file != FFile || IdentityOf(file) != FIdentity) return nullptr;
    return std::move(FData);
}

} // namespace vdp

#include "xmlstore/xname.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>

namespace vdp {

namespace {

// ---- the shared names: an open-addressed table read without a lock, added to under one.
// Entries are never removed: they live as long as the program.
// Room for every song name of a collection numbered to 9999 besides the others: a song
// database's names are shared, never a heap copy each.
constexpr size_t NameSlots = 32768;
constexpr size_t MaxSharedNames = 16384;
constexpr size_t MaxSharedLength = 64;

struct TPool {
    TPool() : Room(static_cast<std::string*>(::operator new(MaxSharedNames * sizeof(std::string)))) {}
    ~TPool() {
        for (size_t i = 0; i < Made; ++i)
            Room[i].~basic_string();
        ::operator delete(Room);
    }
    std::string* get() const { return Room; }
    bool Full() const { return Made >= MaxSharedNames; }
    std::string& Add(std::string_view s) { return *new (Room + Made++) std::string(s); }

    std::string* Room;
    size_t Made = 0;
};

struct TNameTable {
    std::atomic<const std::string*> Slots[NameSlots] = {};
    // The shared copies, side by side: a string inside this array is a shared name already. Its
    // room is taken whole and each copy made in place as it comes, so that the pages of the
    // room not used yet never become part of the program's memory.
    TPool Pool;
    std::mutex Lock;
};

TNameTable& Names() {
    static TNameTable table;
    return table;
}

bool InPool(const std::string* s) {
    const std::string* pool = Names().Pool.get();
    return std::less_equal<>()(pool, s) && std::less<>()(s, pool + MaxSharedNames);
}

const std::string& EmptyName() {
    static const std::string empty;
    return empty;
}

// The shared copy of `s`, or nullptr when the table is full.
const std::string* SharedName(std::string_view s) {
    TNameTable& table = Names();
    const size_t start = std::hash<std::string_view>()(s);
    for (size_t n = 0, i = start; n < NameSlots; ++n, ++i) {
        const std::string* entry = table.Slots[i & (NameSlots - 1)].load(std::memory_order_acquire);
        if (!entry) break;
        if (*entry == s) return entry;
    }
    std::lock_guard<std::mutex> lock(table.Lock);
    for (size_t n = 0, i = start; n < NameSlots; ++n, ++i) {
        std::atomic<const std::string*>& slot = table.Slots[i & (NameSlots - 1)];
        const std::string* entry = slot.load(std::memory_order_acquire);
        if (entry && *entry == s) return entry;
        if (entry) continue;
        if (table.Pool.Full()) return nullptr;
        entry = &table.Pool.Add(s);
        slot.store(entry, std::memory_order_release);
        return entry;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- TXName

TXName::TXName() noexcept : FBits(reinterpret_cast<uintptr_t>(&EmptyName())) {}

uintptr_t TXName::Bits(std::string_view s) {
    const std::string* shared = s.empty()                     ? &EmptyName()
                                : s.size() <= MaxSharedLength ? SharedName(s)
                                                              : nullptr;
    return shared ? reinterpret_cast<uintptr_t>(shared)
                  : reinterpret_cast<uintptr_t>(new std::string(s)) | OwnedBit;
}

TXName::TXName(std::string_view s) : FBits(Bits(s)) {}

// A string handed on from another name (a factory's argument, say) is the shared copy itself.
TXName::TXName(const std::string& s) : FBits(InPool(&s) ? reinterpret_cast<uintptr_t>(&s) : Bits(s)) {}

TXName::TXName(const TXName& other) : FBits(other.FBits) {
    if (!other.Shared()) FBits = reinterpret_cast<uintptr_t>(new std::string(other.str())) | OwnedBit;
}

TXName::TXName(TXName&& other) noexcept : FBits(other.FBits) {
    other.FBits = reinterpret_cast<uintptr_t>(&EmptyName());
}

TXName& TXName::operator=(const TXName& other) {
    if (Shared() && other.Shared())
        FBits = other.FBits;
    else if (this != &other)
        *this = TXName(other);
    return *this;
}

TXName& TXName::operator=(TXName&& other) noexcept {
    std::swap(FBits, other.FBits);
    return *this;
}

TXName::~TXName() {
    if (!Shared()) delete &str();
}

std::ostream& operator<<(std::ostream& out, const TXName& name) {
    return out << name.str();
}

} // namespace vdp

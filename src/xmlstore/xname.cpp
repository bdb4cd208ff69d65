#include "xmlstore/xname.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>

namespace vdp {

struct TSharedNames {
    // The name that points at the shared copy `s`, made at `at`.
    static void MakeHandle(void* at, const std::string* s) {
        new (at) TXName(TXName::TFromBits{}, reinterpret_cast<uintptr_t>(s));
    }
};

namespace {
// ---- the shared names: an open-addressed table read without a lock, added to under one.
// Entries are never removed: they live as long as the program.
// Room for every song name of a collection numbered to 9999 besides the others: a song
// database's names are shared, never a heap copy each.
constexpr size_t NameSlots = 32768;
constexpr size_t MaxSharedNames = 16384;
constexpr size_t MaxSharedLength = 64;

// The shared copies side by side, and beside them (by number) the names that point at them.
// Both lie in the program's static memory, and each is made in place as it comes, so that the
// pages not used yet never become part of the program's memory.
alignas(std::string) unsigned char SharedNameRoom[MaxSharedNames * sizeof(std::string)];
} // namespace

namespace xname_detail {
// A number is handed out only once its name is made.
alignas(TXName) unsigned char SharedHandleRoom[(MaxSharedNames + 1) * sizeof(TXName)];
} // namespace xname_detail

namespace {

struct TPool {
    ~TPool() {
        for (size_t i = 0; i < Made; ++i)
            get()[i].~basic_string();
    }
    static std::string* get() { return std::launder(reinterpret_cast<std::string*>(SharedNameRoom)); }
    bool Full() const { return Made >= MaxSharedNames; }
    static void* HandleAt(size_t number) { return xname_detail::SharedHandleRoom + number * sizeof(TXName); }
    const std::string* Add(std::string_view s) {
        const size_t made = Made.load(std::memory_order_relaxed);
        std::string* copy = new (get() + made) std::string(s);
        TSharedNames::MakeHandle(HandleAt(made + 1), copy);
        Made.store(made + 1, std::memory_order_release);
        return copy;
    }

    // Read without the lock: a number is handed out only after its handle is made.
    std::atomic<size_t> Made{0};
};

struct TNameTable {
    std::atomic<const std::string*> Slots[NameSlots] = {};
    TPool Pool;
    std::mutex Lock;
};

TNameTable& Names() {
    static TNameTable table;
    return table;
}

bool InPool(const std::string* s) {
    const std::string* pool = TPool::get();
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
        entry = table.Pool.Add(s);
        slot.store(entry, std::memory_order_release);
        return entry;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- TXName

size_t TXName::SharedCount() noexcept {
    return Names().Pool.Made.load(std::memory_order_acquire);
}

uint16_t TXName::SharedNumber() const noexcept {
    if (!Shared()) return NotShared;
    const std::string* s = &str();
    if (s == &EmptyName()) {
        static const bool made = (TSharedNames::MakeHandle(TPool::HandleAt(0), s), true);
        return made ? 0 : NotShared;
    }
    return static_cast<uint16_t>(s - TPool::get() + 1);
}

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

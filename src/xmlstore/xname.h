#pragma once
// Element names, each distinct short one kept once for the program's life.

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <new>
#include <string>
#include <string_view>

namespace vdp {

class TXName;
namespace xname_detail {
// The shared names by number (see TXName::SharedNumber), made in place as the names come.
extern unsigned char SharedHandleRoom[];
} // namespace xname_detail

// An element name. A document holds few distinct names (a song database some hundred among
// 80,000 elements), so each distinct short name is kept once for the life of the program and a
// name is a pointer to that copy; a long name, or one past the table's bound, is owned alone.
class TXName {
public:
    TXName() noexcept;
    TXName(std::string_view s);
    TXName(const char* s) : TXName(std::string_view(s)) {}
    TXName(const std::string& s);
    TXName(const TXName& other);
    TXName(TXName&& other) noexcept;
    TXName& operator=(const TXName& other);
    TXName& operator=(TXName&& other) noexcept;
    TXName& operator=(std::string_view s) { return *this = TXName(s); }
    TXName& operator=(const char* s) { return *this = TXName(s); }
    TXName& operator=(const std::string& s) { return *this = TXName(s); }
    ~TXName();

    const std::string& str() const noexcept {
        return *reinterpret_cast<const std::string*>(FBits & ~OwnedBit);
    }
    operator const std::string&() const noexcept { return str(); }
    operator std::string_view() const noexcept { return str(); }
    void assign(std::string_view s) { *this = s; }
    bool empty() const noexcept { return str().empty(); }
    size_t size() const noexcept { return str().size(); }
    size_t length() const noexcept { return str().size(); }
    const char* c_str() const noexcept { return str().c_str(); }
    const char* data() const noexcept { return str().data(); }
    char operator[](size_t i) const { return str()[i]; }
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    std::string::const_iterator begin() const noexcept { return str().begin(); }
    std::string::const_iterator end() const noexcept { return str().end(); }
    size_t find(std::string_view what, size_t from = 0) const noexcept { return str().find(what, from); }
    size_t find(char c, size_t from = 0) const noexcept { return str().find(c, from); }
    std::string substr(size_t pos, size_t n = std::string::npos) const { return str().substr(pos, n); }
    int compare(std::string_view other) const noexcept { return str().compare(other); }
    // True when the text is kept in the shared table (a test of the bound).
    bool Shared() const noexcept { return (FBits & OwnedBit) == 0; }
    // A shared name by a number of two bytes (a node keeps its name so): 0 for the empty name,
    // NotShared for a name owned alone, which has none.
    static constexpr uint16_t NotShared = 0xFFFF;
    uint16_t SharedNumber() const noexcept;
    // How many names the table shares so far (for the tests).
    static size_t SharedCount() noexcept;
    // The shared name of a number that SharedNumber gave.
    static const TXName& BySharedNumber(uint16_t number) noexcept {
        return *std::launder(
            reinterpret_cast<const TXName*>(xname_detail::SharedHandleRoom + number * sizeof(uintptr_t)));
    }

    friend bool operator==(const TXName& a, const TXName& b) noexcept {
        return a.FBits == b.FBits || a.str() == b.str();
    }
    friend bool operator==(const TXName& a, std::string_view b) noexcept { return a.str() == b; }
    friend bool operator==(const TXName& a, const std::string& b) noexcept { return a.str() == b; }
    friend bool operator==(const TXName& a, const char* b) noexcept { return a.str() == b; }
    friend auto operator<=>(const TXName& a, std::string_view b) noexcept { return a.str() <=> b; }
    friend std::string operator+(const TXName& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const TXName& b) { return std::string(a) + b.str(); }
    friend std::string operator+(const TXName& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const char* a, const TXName& b) { return a + b.str(); }
    friend std::string operator+(const TXName& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const TXName& b) { return a + b.str(); }
    friend std::string operator+(const TXName& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const TXName& b) { return a + b.str(); }

private:
    static constexpr uintptr_t OwnedBit = 1;
    struct TFromBits {};
    TXName(TFromBits, uintptr_t bits) noexcept : FBits(bits) {}
    static uintptr_t Bits(std::string_view s);
    friend struct TSharedNames;
    uintptr_t FBits;
};
static_assert(sizeof(TXName) == sizeof(uintptr_t));

std::ostream& operator<<(std::ostream& out, const TXName& name);

} // namespace vdp

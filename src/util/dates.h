#pragma once
// Date and time stamps on the local clock, as used in file names and page footers.
// Each part is zero-padded; `sep` goes between the parts and may be empty.

#include <ctime>
#include <string>

namespace vdp {

// Year (four digits), month and day of `date`, e.g. "2024-01-05" for sep "-".
std::string YYYYMMDD(std::time_t date, const std::string& sep);
// Today's date, as above.
std::string YYYYMMDD(const std::string& sep);

// Date, hour and minute (24-hour clock) of `at`; with an empty sep a twelve-digit stamp.
std::string YYYYMMDDHHMM(const std::string& sep, std::time_t at);
// The same for now.
std::string YYYYMMDDHHMM(const std::string& sep);

// Date and time to the second of `dt`; a `dt` of 0 means now.
std::string YYYYMMDDHHMMSS(const std::string& sep, std::time_t dt = 0);

} // namespace vdp

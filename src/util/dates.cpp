#include "util/dates.h"

#include <cstdio>

namespace vdp {

namespace {

std::tm LocalTime(std::time_t moment) {
    std::tm parts{};
    localtime_r(&moment, &parts);
    return parts;
}

// "%.4d" and "%.2d" rather than widths, so a year below 1000 still gets its leading zeros.
std::string Padded(const char* pattern, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

std::string DatePart(const std::tm& t, const std::string& sep) {
    return Padded("%.4d", t.tm_year + 1900) + sep + Padded("%.2d", t.tm_mon + 1) + sep +
           Padded("%.2d", t.tm_mday);
}

std::string DateHourMinute(const std::tm& t, const std::string& sep) {
    return DatePart(t, sep) + sep + Padded("%.2d", t.tm_hour) + sep + Padded("%.2d", t.tm_min);
}

} // namespace

std::string YYYYMMDD(std::time_t date, const std::string& sep) {
    return DatePart(LocalTime(date), sep);
}

std::string YYYYMMDD(const std::string& sep) {
    return YYYYMMDD(std::time(nullptr), sep);
}

std::string YYYYMMDDHHMM(const std::string& sep, std::time_t at) {
    return DateHourMinute(LocalTime(at), sep);
}

std::string YYYYMMDDHHMM(const std::string& sep) {
    return YYYYMMDDHHMM(sep, std::time(nullptr));
}

std::string YYYYMMDDHHMMSS(const std::string& sep, std::time_t dt) {
    // One moment for both halves, so a stamp taken at midnight cannot mix two days.
    const std::tm t = LocalTime(dt == 0 ? std::time(nullptr) : dt);
    return DateHourMinute(t, sep) + sep + Padded("%.2d", t.tm_sec);
}

} // namespace vdp

/*
 * Checks the date stamp helpers against fixed texts and against the clock. LocalMoment builds its
 * moments in the local time zone, so the expected texts do not depend on the zone of the machine.
 */
#include "util/dates.h"

#include <gtest/gtest.h>

#include <functional>

namespace vdp {
namespace {

// std::tm counts years from 1900 and months from 0, so January 2024 is stored as 124 and 0. With
// tm_isdst at -1, mktime decides itself whether summer time applies.
std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(Dates, StampsAtAFixedMoment) {
    const std::time_t at = LocalMoment(2024, 1, 5, 13, 45, 10);
    const struct {
        std::string Got;
        std::string Want;
    } cases[] = {
        {YYYYMMDDHHMMSS("-", at), "2024-01-05-13-45-10"},
        {YYYYMMDDHHMMSS("", at), "20240105134510"},
        {YYYYMMDDHHMM("", at), "202401051345"},
        {YYYYMMDDHHMM(" : ", at), "2024 : 01 : 05 : 13 : 45"},
        {YYYYMMDD(at, "."), "2024.01.05"},
        {YYYYMMDD(at, ""), "20240105"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Got, c.Want);
}

TEST(Dates, SmallFieldsKeepTheirLeadingZeros) {
    // The year 987 is stored as -913 and must still print with four digits, as 0987.
    const std::time_t at = LocalMoment(987, 3, 9, 7, 5, 1);
    EXPECT_EQ(YYYYMMDDHHMMSS("-", at), "0987-03-09-07-05-01");
}

TEST(Dates, ZeroAndTheShortFormsMeanNow) {
    const struct {
        std::function<std::string()> Now;
        std::function<std::string(std::time_t)> At;
    } forms[] = {
        {[] { return YYYYMMDDHHMMSS("-", 0); }, [](std::time_t t) { return YYYYMMDDHHMMSS("-", t); }},
        {[] { return YYYYMMDDHHMM("-"); }, [](std::time_t t) { return YYYYMMDDHHMM("-", t); }},
        {[] { return YYYYMMDD("-"); }, [](std::time_t t) { return YYYYMMDD(t, "-"); }},
    };
    for (const auto& form : forms) {
        // The clock may tick while the stamp is made, so a match with any second from before to
        // after is accepted.
        const std::time_t before = std::time(nullptr);
        const std::string stamp = form.Now();
        const std::time_t after = std::time(nullptr);
        bool matched = false;
        for (std::time_t t = before; t <= after; ++t)
            matched = matched || stamp == form.At(t);
        EXPECT_TRUE(matched) << stamp;
    }
}

} // namespace
} // namespace vdp

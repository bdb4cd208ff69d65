// The play bar: grey blending, the colour fade driven by playback, the track geometry, clicks
// that seek, and what the paint box shows.

#include "ui/graphicsmanager.h"

#include "controller/resources.h"
#include "support/adminfixture.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

namespace vdp {
namespace {

const QRgb Silver = qRgb(0xC0, 0xC0, 0xC0);

// Decodes an embedded picture; data that cannot be read gives a null image, which the callers that
// depend on it check with isNull.
QImage Picture(const char* name) {
    const std::string data = GetRes(name);
    return QImage::fromData(reinterpret_cast<const uchar*>(data.data()), int(data.size()));
}

QImage Solid(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// Colours are compared as text without their alpha, so a failed check prints readable numbers.
std::string Rgb(QRgb px) {
    return std::to_string(qRed(px)) + "," + std::to_string(qGreen(px)) + "," + std::to_string(qBlue(px));
}

// The outline is one pixel wide and includes the right and bottom edges, as QRect's right() and
// bottom() are the last pixels inside. A corner satisfies both conditions.
bool OnOutline(const QRect& r, int x, int y) {
    const bool alongX = x >= r.left() && x <= r.right() && (y == r.top() || y == r.bottom());
    const bool alongY = y >= r.top() && y <= r.bottom() && (x == r.left() || x == r.right());
    return alongX || alongY;
}

// The grey is the mean of the three channels, and the level is the percentage of the own colour
// that is kept, with fractions cut off. For 90,30,255 at level 26 the grey is 375 / 3 = 125; red
// becomes (90 * 26 + 125 * 74) / 100 = 115.9, shown as 115, and blue 158.8, shown as 158.
TEST(GraphicsManagerDoGray, BlendsEachPixelTowardsItsGreyAndKeepsAlpha) {
    const struct {
        int R, G, B, Level;
        int ER, EG, EB;
    } cases[] = {
        {200, 100, 0, 0, 100, 100, 100}, {200, 100, 0, 50, 150, 100, 50},
        {200, 100, 0, 100, 200, 100, 0}, {255, 255, 0, 50, 212, 212, 85},
        {10, 0, 0, 0, 3, 3, 3},          {90, 30, 255, 26, 115, 100, 158},
        {0, 0, 0, 37, 0, 0, 0},          {255, 255, 255, 0, 255, 255, 255},
    };
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGBA8888,
                                      QImage::Format_RGB888};
    for (const auto& c : cases) {
        for (QImage::Format format : formats) {
            SCOPED_TRACE(::testing::Message() << c.R << "," << c.G << "," << c.B << " level " << c.Level
                                              << " format " << int(format));
            // Formats without an alpha channel read back as opaque; the others get an odd alpha
            // that would show if the blend touched it.
            const int alpha = QImage(1, 1, format).hasAlphaChannel() ? 0x5A : 0xFF;
            // Three RGB888 pixels take 9 bytes, but QImage pads the row to 12. A blend that
            // ignored the padding would leave the last pixel of the second row partly unchanged.
            QImage image = Solid(QSize(3, 2), QColor(c.R, c.G, c.B, alpha), format);
            DoGray(image, c.Level);
            ASSERT_EQ(image.size(), QSize(3, 2));
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) {
                    const QRgb px = image.pixel(x, y);
                    EXPECT_EQ(Rgb(px), Rgb(qRgb(c.ER, c.EG, c.EB))) << x << "," << y;
                    EXPECT_EQ(qAlpha(px), alpha);
                }
        }
    }
}

TEST(GraphicsManagerDoGray, LevelZeroLeavesOnlyGreyAndFullLevelChangesNothing) {
    const QImage picture = Picture("PLAYBAR_PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    QImage grey = picture;
    DoGray(grey, 0);
    // Counts the pixels that had colour before. Without this the grey check would also pass for a
    // picture that was grey from the start.
    int coloured = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb px = grey.pixel(x, y);
            ASSERT_TRUE(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px)) << x << "," << y << " " << Rgb(px);
            const QRgb orig = picture.pixel(x, y);
            if (qRed(orig) != qGreen(orig) || qGreen(orig) != qBlue(orig)) ++coloured;
        }
    EXPECT_GT(coloured, picture.width() * picture.height() / 2); // the picture itself is colourful
    QImage same = picture;
    // Level 100 has to give back the exact pixels, with no loss from rounding.
    DoGray(same, 100);
    EXPECT_TRUE(same == picture);
}

TEST(GraphicsManagerPictures, TheWindowPicturesAreEmbeddedAtTheirSizes) {
    const struct {
        const char* Name;
        int W, H;
    } cases[] = {
        {"PLAYBAR_PNG", 1000, 100}, {"SHADOW_PNG", 887, 17},      {"STOP_PNG", 19, 19},
        {"VDP_PNG", 32, 32},        {"OPENLYRICS24_PNG", 24, 24}, {"ADDFAV24_PNG", 24, 24},
    };
    for (const auto& c : cases) {
        const QImage image = Picture(c.Name);
        ASSERT_FALSE(image.isNull()) << c.Name;
        EXPECT_EQ(image.size(), QSize(c.W, c.H)) << c.Name;
    }
    // The shadow fades out downwards.
    const QImage shadow = Picture("SHADOW_PNG").convertToFormat(QImage::Format_ARGB32);
    // The picture is 17 rows high, so rows 0, 8 and 16 are its top, middle and bottom.
    EXPECT_GT(qAlpha(shadow.pixel(400, 0)), qAlpha(shadow.pixel(400, 8)));
    EXPECT_GT(qAlpha(shadow.pixel(400, 8)), qAlpha(shadow.pixel(400, 16)));
}

// A controller with the fake player and clock, and a play bar wired up as the window does it:
// every play-status notification ticks the bar with force.
class GraphicsManagerTest : public ::testing::Test {
protected:
    GraphicsManagerTest() {
        F.Platform.StepMs = 0; // the clock moves only when a test says so
        Box.resize(1000, 74);
        // Tests with a picture of their own replace this one before Start, which hands the label
        // to Init.
        SetPicture(Picture("PLAYBAR_PNG"));
    }

    void SetPicture(const QImage& picture) { Label.setPixmap(QPixmap::fromImage(picture)); }

    // Has to run before Play, which uses the controller made here. The note handler is set after
    // F.Start, so notes sent while the controller starts do not reach the bar.
    TVdAdmin& Start() {
        TVdAdmin& admin = F.Start();
        F.View.OnNote = [this](const test::TNote& note) {
            if (note.Code == uiPlayStatus) Gm.Tick(true);
        };
        Gm.Controller = &admin;
        Gm.Init(&Box, &Label);
        return admin;
    }

    // Starts a recording of the given length through the controller's command, which also ticks
    // the bar by way of the status note. The ASSERT leaves just this helper when it fails; the
    // calling test goes on.
    void Play(float lengthSeconds = 180) {
        F.Audio->LengthSeconds = lengthSeconds;
        TVdMedia* media = F.Song("n0002")->GetMedia(0);
        F.PlaceRecording(media);
        F.Admin->DoCmd("cmd:Play=" + media->MyInstance());
        ASSERT_EQ(F.Admin->Playback().PlayStatus(), plPlaying);
    }

    // The window's timer after `ms` more milliseconds.
    void After(int64_t ms) {
        // The clock moves first, so the tick sees the new time. After(0) ticks without any time
        // passing.
        F.Platform.NowMs += ms;
        Gm.Tick(false);
    }

    QImage Render() {
        QImage out(Box.size(), QImage::Format_RGB32);
        // Magenta shows up wherever the box paints nothing, as it is neither grey nor a colour the
        // tests expect.
        out.fill(Qt::magenta);
        Box.render(&out);
        return out;
    }

    // The bar's bottom strip of the picture at level `level`, as it should appear 1:1.
    static QImage ExpectedStrip(const QImage& picture, QSize size, int level) {
        // Takes the lowest rows at full size: for a box 74 high and a picture 100 high, rows 26 to
        // 99. The box must not be larger than the picture, or the copy would reach outside it.
        QImage strip = picture.copy(0, picture.height() - size.height(), size.width(), size.height())
                           .convertToFormat(QImage::Format_RGB32);
        DoGray(strip, level);
        return strip;
    }

    // Members are destroyed in reverse order, so Gm, which was given pointers to the controller,
    // the box and the label, goes before them.
    test::TAdminFixture F;
    QWidget Box;
    QLabel Label;
    TGraphicsManager Gm;
};

TEST_F(GraphicsManagerTest, TrackLiesInTheUpperHalfOfTheBar) {
    Start();
    // Left and top are fixed at 16 and 8; right is W - 16 and bottom is H div 2 - 4. A box of 600
    // x 100 gives 584 and 46.
    const struct {
        int W, H;
        int Left, Top, Right, Bottom;
    } cases[] = {
        {1000, 74, 16, 8, 984, 33},
        {1438, 74, 16, 8, 1422, 33},
        {600, 100, 16, 8, 584, 46},
    };
    for (const auto& c : cases) {
        Box.resize(c.W, c.H);
        // Box is hidden, and Qt holds back the resize event of a hidden widget, so the track is
        // recalculated by hand.
        Gm.CalcTR();
        EXPECT_EQ(Gm.TrackRect.left(), c.Left) << c.W << "x" << c.H;
        EXPECT_EQ(Gm.TrackRect.top(), c.Top) << c.W << "x" << c.H;
        EXPECT_EQ(Gm.TrackRect.right(), c.Right) << c.W << "x" << c.H;
        EXPECT_EQ(Gm.TrackRect.bottom(), c.Bottom) << c.W << "x" << c.H;
    }
}

TEST_F(GraphicsManagerTest, ClickZoneIsStrictlyInsideTheTrack) {
    Start();
    // With the track at 16, 8, 984, 33, a click counts when 16 < x < 974 and 8 < y < 32. The zone
    // thus ends 10 pixels before the right edge, and the panel width passed in makes no
    // difference.
    const struct {
        int X, Y;
        bool Inside;
    } cases[] = {
        {17, 9, true},   {16, 20, false}, {973, 20, true}, {974, 20, false}, {980, 20, false},
        {500, 8, false}, {500, 9, true},  {500, 31, true}, {500, 32, false}, {500, 60, false},
    };
    for (const auto& c : cases)
        for (int w : {0, 52})
            EXPECT_EQ(Gm.PosInRect(c.X, c.Y, w), c.Inside) << c.X << "," << c.Y << " w " << w;
}

TEST_F(GraphicsManagerTest, PanelPositionFollowsThePlayingPosition) {
    TVdAdmin& admin = Start();
    // The panel, 52 wide, has 984 - 16 - 52 = 916 pixels to travel, and x is 16 + position * 916
    // div length, in milliseconds. The position counts one millisecond more than the player's,
    // hence 45001 for 45 seconds.
    const struct {
        float Length;
        double Position; // seconds
        int X;
    } cases[] = {
        {180, 90, 474},  // halfway: 16 + 916 div 2
        {180, 0, 16},    // the start
        {180, 45, 245},  // 16 + 45001 * 916 div 180000
        {180, 180, 932}, // the end: right - w
        {180, 400, 932}, // a position past the end stays at the end
        {0, 5, 932},     // no length: at the end as soon as it has begun
        {0, 0, 932},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "length " << c.Length << " at " << c.Position);
        Play(c.Length);
        F.Audio->PositionSeconds = c.Position;
        // No expected value is -1, so an output that CalcPos leaves unset is noticed.
        int x = -1, top = -1, bottom = -1;
        Gm.CalcPos(52, x, top, bottom);
        EXPECT_EQ(x, c.X);
        EXPECT_EQ(top, 8);
        EXPECT_EQ(bottom, 33);
        // Ends this playback so that the next round starts afresh, and so that nothing plays at
        // the check after the loop.
        admin.Stop(true);
    }
    int x = -1, top = -1, bottom = -1;
    Gm.CalcPos(52, x, top, bottom);
    EXPECT_EQ(x, 16); // nothing plays
}

TEST_F(GraphicsManagerTest, ClickOnTheTrackSeeksToTheFractionUnderThePanelMiddle) {
    Start();
    Play(180); // 7,938,000 samples at 44.1 kHz
    const struct {
        int X, Y;
        int64_t Sample; // where the seek lands; -1: no seek
    } cases[] = {
        {500, 20, 3969000},                                   // (500 - 16 - 26) / (968 - 52) = 0.5
        {980, 20, -1},                                        // beyond right - 10
        {17, 20, 0},                                          // a negative fraction seeks to the start
        {973, 20, 7938000},                                   // beyond 1 seeks to the end
        {500, 8, -1},       {500, 32, -1}, {271, 9, 1984500}, // (271 - 42) / 916 = 0.25
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "click " << c.X << "," << c.Y);
        // Drops the calls of earlier rounds and of starting playback, so the count covers this
        // click alone.
        F.Audio->ClearCalls();
        Gm.Click(c.X, c.Y, 52);
        if (c.Sample < 0) {
            EXPECT_EQ(F.Audio->CountOf("Seek"), 0);
            continue;
        }
        ASSERT_EQ(F.Audio->CountOf("Seek"), 1);
        EXPECT_EQ(F.Audio->Calls.back().Name, "Seek");
        EXPECT_EQ(F.Audio->Calls.back().Args.at(0), std::to_string(c.Sample));
    }
    // The seek is what the controller reports afterwards.
    Gm.Click(500, 20, 52);
    // Sample 3969000 at 44.1 kHz is 90000 ms, and the controller reports one more.
    EXPECT_EQ(F.Admin->Playback().GetPlayPos(), 90001);

    // Paused: the click is handed on, and the controller ignores it.
    F.Admin->TogglePause();
    // Cleared after the pause, so that a seek could come from the click alone.
    F.Audio->ClearCalls();
    Gm.Click(500, 20, 52);
    EXPECT_EQ(F.Audio->CountOf("Seek"), 0);
}

TEST_F(GraphicsManagerTest, ColourFadesInWhilePlayingAndOutOtherwise) {
    TVdAdmin& admin = Start();
    // The steps build on one another: each begins with the level and the clock the last one left.
    // A whole fade-in takes 30 seconds and a whole fade-out 60; a fade that starts from a level in
    // between takes the matching share, so 7800 ms of fade-in reach 26, and from there the way out
    // lasts 15.6 seconds.
    const struct {
        const char* Action; // done first; then the clock moves and the timer ticks
        int64_t AfterMs;
        int Level;
    } steps[] = {
        {"", 0, 0},           {"play", 0, 0},        {"", 15000, 50},
        {"", 15000, 100},     {"", 5000, 100},       {"pause", 0, 100},
        {"", 30000, 50},      {"", 30000, 0},        {"resume", 15000, 50},
        {"pause", 0, 50}, // from 50, half of the 60-second fade remains
        {"", 15000, 24},  // 100 - round(100 * 45 / 60) = 25, shown as 24
        {"", 15000, 0},       {"resume", 0, 0},      {"", 7800, 26},
        {"stop", 0, 26},      {"", 20000, 0}, // 26 needs 26% of the fade-out
        {"play", 30000, 100}, {"finish", 30000, 50}, {"", 30000, 0},
    };
    for (const auto& s : steps) {
        const std::string action = s.Action;
        SCOPED_TRACE(::testing::Message() << "'" << action << "' then " << s.AfterMs << " ms");
        if (action == "play") Play();
        // Both actions are the same toggle, so the table has to alternate them while a recording
        // is loaded.
        if (action == "pause" || action == "resume") admin.TogglePause();
        if (action == "stop") admin.Stop(true);
        if (action == "finish") {
            ASSERT_TRUE(F.Audio->FinishPlayback());
            // Posted work is run by hand here, before the status is checked for plFinished.
            F.Platform.RunPosted();
            ASSERT_EQ(admin.Playback().PlayStatus(), plFinished);
        }
        After(s.AfterMs);
        EXPECT_EQ(Gm.ColourLevel, s.Level);
    }
}

TEST_F(GraphicsManagerTest, EachTimerTickMovesTheLevelByAtMostOneEvenStep) {
    TVdAdmin& admin = Start();
    Play();
    const struct {
        int64_t DurationMs;
        int Direction;
        int Target;
    } fades[] = {{30000, 1, 100}, {60000, -1, 0}};
    for (const auto& fade : fades) {
        if (fade.Direction < 0) admin.TogglePause();
        int changes = 0;
        int last = Gm.ColourLevel;
        // Ticks of 150 ms move the exact level by half a point on the way in and a quarter on the
        // way out, well below the even step of 2, so no even level can be skipped.
        for (int64_t t = 0; t <= fade.DurationMs; t += 150) {
            After(t == 0 ? 0 : 150);
            const int level = Gm.ColourLevel;
            ASSERT_EQ(level % 2, 0) << t;
            // Multiplying by the direction lets one condition cover both fades: the level may stay
            // or move the right way, but not turn back.
            ASSERT_TRUE((level - last) * fade.Direction >= 0 && std::abs(level - last) <= 2)
                << t << ": " << level;
            if (level != last) ++changes;
            last = level;
        }
        EXPECT_EQ(last, fade.Target);
        EXPECT_EQ(changes, 50); // one new grey copy per even level
    }
}

TEST_F(GraphicsManagerTest, OnlyAChangeOfStatusStartsOrTurnsAFade) {
    Start();
    After(5000);
    // Ticking while nothing has played is no change of status, so no fade begins.
    EXPECT_FALSE(Gm.Fading);
    EXPECT_EQ(Gm.ColourLevel, 0);
    Play();
    After(15000);
    ASSERT_EQ(Gm.ColourLevel, 50);
    // The status is the same as at the last tick, so even a forced tick must leave the fade on its
    // course: 15 more seconds have to complete it.
    Gm.Tick(true); // still playing: the running fade goes on
    After(0);
    EXPECT_EQ(Gm.ColourLevel, 50);
    After(15000);
    EXPECT_EQ(Gm.ColourLevel, 100);
    Gm.Tick(true);
    EXPECT_EQ(Gm.LastStatus, plPlaying);
    // As long as a whole fade-out lasts; the level would be 0 by now had the repeated tick turned
    // the fade.
    After(60000);
    EXPECT_EQ(Gm.ColourLevel, 100);
}

TEST_F(GraphicsManagerTest, FadeLevelsRoundHalvesToEvenThenDropOddLevels) {
    Start();
    // The level is From plus the rounded share of To - From, and an odd result drops by one. From
    // 10 to 5 at half time, -2.5 rounds to -2 and gives 8; rounding to -3 would give 7, shown as
    // 6.
    const struct {
        int From, To;
        int64_t Start, End, Now;
        int Level;
    } cases[] = {
        {10, 5, 0, 200, 100, 8},      // -2.5 rounds to -2 (away from zero would give 6)
        {10, 9, 0, 200, 100, 10},     // -0.5 rounds to 0
        {0, 100, 0, 1000, 19, 2},     // 1.9 rounds up
        {0, 100, 0, 1000, 33, 2},     // 3 is odd
        {0, 100, 0, 1000, 1000, 100}, // the end
        {100, 0, 0, 1000, 9000, 0},   // long past the end
        {100, 0, -500, 500, 0, 50},
    };
    for (const auto& c : cases) {
        // None of the expected levels is 60, so a round in which the level is not written fails.
        Gm.ColourLevel = 60;
        Gm.LevelFrom = c.From;
        Gm.LevelTo = c.To;
        Gm.FadeStart = c.Start;
        Gm.FadeEnd = c.End;
        Gm.NowTick = c.Now;
        Gm.UpdateTransition();
        EXPECT_EQ(Gm.ColourLevel, c.Level) << c.From << "->" << c.To << " at " << c.Now;
    }
}

TEST_F(GraphicsManagerTest, StartsGreyWithoutTrackOutline) {
    Start();
    const QImage shown = Render();
    const QImage expected = ExpectedStrip(Picture("PLAYBAR_PNG"), Box.size(), 0);
    ASSERT_EQ(shown.size(), expected.size());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb px = shown.pixel(x, y);
            ASSERT_TRUE(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px)) << x << "," << y << " " << Rgb(px);
            ASSERT_EQ(Rgb(px), Rgb(expected.pixel(x, y))) << x << "," << y;
        }
    // Points on the track's top left corner and bottom edge, where the silver line would run.
    EXPECT_NE(shown.pixel(16, 8), Silver);
    EXPECT_NE(shown.pixel(500, 33), Silver);
}

TEST_F(GraphicsManagerTest, WhilePlayingTheTrackOutlineIsDrawnInSilver) {
    TVdAdmin& admin = Start();
    Play();
    for (const char* state : {"playing", "paused"}) {
        SCOPED_TRACE(state);
        const QImage shown = Render();
        // The clock has not moved since Play, so the picture is still at level 0 and differs from
        // the stopped bar just by the outline.
        const QImage expected = ExpectedStrip(Picture("PLAYBAR_PNG"), Box.size(), 0);
        const QRect track(QPoint(16, 8), QPoint(984, 33));
        int outline = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                if (OnOutline(track, x, y)) {
                    ASSERT_EQ(Rgb(shown.pixel(x, y)), Rgb(Silver)) << x << "," << y;
                    ++outline;
                } else {
                    ASSERT_EQ(Rgb(shown.pixel(x, y)), Rgb(expected.pixel(x, y))) << x << "," << y;
                }
            }
        // The track is 984 - 16 + 1 = 969 wide and 33 - 8 + 1 = 26 high; the four corners lie on
        // two sides but count once, which makes 1986 pixels.
        EXPECT_EQ(outline, 2 * 969 + 2 * 26 - 4);
        // The first toggle pauses for the second round, and the second resumes playback before the
        // stop.
        admin.TogglePause();
    }
    admin.Stop(true);
    EXPECT_TRUE(Render() == ExpectedStrip(Picture("PLAYBAR_PNG"), Box.size(), 0));
}

TEST_F(GraphicsManagerTest, PaintShowsTheCurrentLevel) {
    SetPicture(Solid(QSize(1000, 100), QColor(200, 100, 0)));
    Start();
    const struct {
        int64_t AfterMs;
        QRgb Shown;
    } steps[] = {{0, qRgb(100, 100, 100)}, {15000, qRgb(150, 100, 50)}, {15000, qRgb(200, 100, 0)}};
    Play();
    for (const auto& s : steps) {
        After(s.AfterMs);
        const QImage shown = Render();
        // Both points lie off the track outline, one below it and one in the corner of the bar, so
        // they show the blended picture: its grey is 100, and level 50 lies halfway between grey
        // and colour.
        EXPECT_EQ(Rgb(shown.pixel(500, 60)), Rgb(s.Shown)) << "level " << Gm.ColourLevel;
        EXPECT_EQ(Rgb(shown.pixel(3, 3)), Rgb(s.Shown)) << "level " << Gm.ColourLevel;
    }
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        // Returning false passes the event on, so the widget still paints itself.
        return false;
    }
};

TEST_F(GraphicsManagerTest, ALevelChangeRepaintsTheBar) {
    Start();
    TPaintCounter counter;
    Box.installEventFilter(&counter);
    Box.show();
    QApplication::processEvents();
    ASSERT_GT(counter.Paints, 0) << "the shown box is painted";
    Play();
    // Time adds up over the steps: 100 ms is a level of 0.33, which rounds to 0 and changes
    // nothing; 450 ms is 1.5, which rounds to 2 and needs a repaint. The last step comes after the
    // fade has reached 100.
    const struct {
        int64_t AfterMs;
        bool Repaint;
    } steps[] = {{0, false}, {100, false}, {350, true}, {15000, true}, {20000, true}, {5000, false}};
    for (const auto& s : steps) {
        const int before = Gm.ColourLevel;
        counter.Paints = 0;
        After(s.AfterMs);
        // Repaints asked for during the tick are delivered when the event queue runs, so they can
        // be counted afterwards.
        QApplication::processEvents();
        EXPECT_EQ(Gm.ColourLevel != before, s.Repaint) << s.AfterMs;
        EXPECT_EQ(counter.Paints > 0, s.Repaint) << s.AfterMs << " ms, level " << Gm.ColourLevel;
    }
    Box.hide();
}

TEST_F(GraphicsManagerTest, ResizingRerendersTheBottomStripOfThePicture) {
    // Green above row 50; below it red on the left half and blue on the right.
    QImage picture = Solid(QSize(1000, 100), Qt::green);
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 1000; ++x)
            picture.setPixel(x, y, x < 500 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    SetPicture(picture);
    Start();
    // Set directly to full colour, as the grey of the starting level would make red, green and
    // blue look alike.
    Gm.ColourLevel = 100;
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    // The picture is stretched to the width of the box, while its height is cut from the bottom
    // without scaling. At 1600 x 74 the colours change at x = 800, and y = 12 shows picture row 26
    // + 12 = 38, still green; at 500 x 40 the strip begins at row 60, so no green is left.
    const struct {
        int W, H;
        int X, Y;
        QRgb Colour;
    } cases[] = {
        {1000, 74, 250, 10, green}, {1000, 74, 250, 50, red}, {1000, 74, 750, 50, blue},
        {500, 74, 125, 10, green},  {500, 74, 125, 50, red},  {500, 74, 375, 50, blue},
        {500, 40, 125, 5, red},     {500, 40, 375, 35, blue}, {1600, 74, 1200, 70, blue},
        {1600, 74, 400, 12, green}, {1600, 74, 400, 40, red},
    };
    for (const auto& c : cases) {
        Box.resize(c.W, c.H);
        const QImage shown = Render();
        EXPECT_EQ(Gm.BmpOrig.size(), QSize(c.W, c.H));
        EXPECT_EQ(Rgb(shown.pixel(c.X, c.Y)), Rgb(c.Colour))
            << c.W << "x" << c.H << " at " << c.X << "," << c.Y;
    }
}

TEST(GraphicsManagerNoController, NothingPlaysWithoutAController) {
    QWidget box;
    box.resize(1000, 74);
    QLabel label;
    label.setPixmap(QPixmap::fromImage(Solid(QSize(1000, 100), QColor(200, 100, 0))));
    TGraphicsManager gm;
    gm.Init(&box, &label);
    // Sets up the state of a bar in full colour during playback, without a controller, so that the
    // tick finds a changed status.
    gm.LastStatus = plPlaying;
    gm.ColourLevel = 100;
    gm.Tick(true); // nothing plays any more: fade out
    EXPECT_TRUE(gm.Fading);
    EXPECT_EQ(gm.LastStatus, plNone);
    int x = -1, top = -1, bottom = -1;
    gm.CalcPos(52, x, top, bottom);
    EXPECT_EQ(x, 16);
    // Nothing is checked after this click; it has to return without a controller to seek in.
    gm.Click(500, 20, 52);
    QImage shown(box.size(), QImage::Format_RGB32);
    box.render(&shown);
    // The point is the track's top left corner, which would be silver if the outline were drawn.
    EXPECT_EQ(Rgb(shown.pixel(16, 8)), Rgb(qRgb(200, 100, 0))); // full colour, no outline
}

} // namespace
} // namespace vdp

#pragma once
// The play bar across the top of the main window: a picture that is grey while nothing plays and
// slowly takes on colour while a recording plays, with the outline of the track along which the
// window's position panel slides. A click on the track seeks.

#include "songs/songpage.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <cstdint>

class QLabel;
class QWidget;

namespace vdp {

// Blends `bitmap` towards grey in place: level 100 keeps the colours, 0 leaves only grey.
// The alpha channel is left alone; images that are not 32 bits per pixel are converted first.
void DoGray(QImage& bitmap, int level);

class TController;

class TGraphicsManager : public QObject {
    Q_OBJECT
public:
    explicit TGraphicsManager(QObject* owner = nullptr);
    ~TGraphicsManager() override;

    // Takes the paint box to draw on and the hidden picture control whose pixmap is the source
    // picture (1000 x 100); from now on the paint box is painted here.
    void Init(QWidget* paintBox, QLabel* image);
    // Takes the time; `force` (a playback status change) starts or turns a fade, otherwise a
    // running fade advances.
    void Tick(bool force);
    // Whether (x, y) lies in the click zone of the track. `w` is unused.
    bool PosInRect(int x, int y, int w) const;
    // Seeks to the fraction of the recording at x, taking x as the middle of a panel `w` wide.
    void Click(int x, int y, int w);
    // Where a panel `w` wide goes for the playing position: its left edge and the track's top
    // and bottom.
    void CalcPos(int w, int& x, int& top, int& bottom) const;
    // Draws the bar onto `sender` (the paint box), from inside its paint event.
    void PaintPlayBar(QWidget* sender);
    void CalcTR();
    void CalcTransition();
    void TransitionOn();
    void TransitionOff();
    void UpdateTransition();
    void UpdateB1();
    void UpdateB2();

    // The controller whose playback the bar shows and seeks in (not owned); none: nothing plays.
    TController* Controller = nullptr;
    int32_t ColourLevel = 0; // 0 grey .. 100 full colour; always even
    int32_t LevelFrom = 0;
    int32_t LevelTo = 0;
    int64_t NowTick = 0; // ms
    int64_t FadeStart = 0;
    int64_t FadeEnd = 0;
    TPlayStatus LastStatus = plNone;
    QImage BmpOrig; // the picture at the paint box's size
    QImage BmpGray; // BmpOrig blended towards grey by ColourLevel
    QPointer<QWidget> PaintBox;
    QPointer<QLabel> Image;
    // left, top, right and bottom are the track's edges as drawn (QRect's right() and bottom()).
    QRect TrackRect;
    int64_t FadeInMs = 30000;
    int64_t FadeOutMs = 60000;
    bool Fading = false;

protected:
    TPlayStatus CurrentStatus() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vdp

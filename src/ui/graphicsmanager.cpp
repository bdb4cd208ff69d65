#include "ui/graphicsmanager.h"

#include "controller/controller.h"
#include "platform/platform.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vdp {

namespace {

// Formats whose pixels are one 32-bit word with the alpha (or padding) byte on top, so qRed,
// qGreen, qBlue and qAlpha find the right bytes. The blend treats r, g and b alike, so the byte
// order of the colour channels does not matter.
bool IsWordPixelFormat(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN; // bytes R, G, B, A: alpha on top of the word
    default:
        return false;
    }
}

} // namespace

void DoGray(QImage& bitmap, int level) {
    if (bitmap.isNull()) return;
    if (!IsWordPixelFormat(bitmap.format()))
        bitmap.convertTo(bitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int l = std::clamp(level, 0, 100);
    const int rest = 100 - l;
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb px = line[x];
            const int r = qRed(px), g = qGreen(px), b = qBlue(px);
            const int m = (r + g + b) / 3;
            auto blend = [&](int c) { return std::min(255, (c * l + rest * m) / 100); };
            line[x] = qRgba(blend(r), blend(g), blend(b), qAlpha(px));
        }
    }
}

TGraphicsManager::TGraphicsManager(QObject* owner) : QObject(owner) {}

TPlayStatus TGraphicsManager::CurrentStatus() const {
    return Controller ? Controller->PlayStatus() : plNone;
}

TGraphicsManager::~TGraphicsManager() = default;

void TGraphicsManager::Init(QWidget* paintBox, QLabel* image) {
    if (PaintBox && PaintBox != paintBox) PaintBox->removeEventFilter(this);
    PaintBox = paintBox;
    Image = image;
    if (PaintBox) PaintBox->installEventFilter(this);
    CalcTR();
}

bool TGraphicsManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PaintBox && event->type() == QEvent::Paint) {
        PaintPlayBar(PaintBox);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TGraphicsManager::Tick(bool force) {
    if (Controller) NowTick = Controller->Platform().TickCount();
    if (force)
        CalcTransition();
    else if (Fading)
        UpdateTransition();
}

bool TGraphicsManager::PosInRect(int x, int y, int w) const {
    return TrackRect.left() < x && x < TrackRect.right() - 10 && TrackRect.top() < y &&
           y < TrackRect.bottom() - 1;
}

void TGraphicsManager::Click(int x, int y, int w) {
    if (!PosInRect(x, y, w)) return;
    const int span = TrackRect.right() - TrackRect.left() - w;
    // A track no wider than the panel has only one place to go.
    double f = span > 0 ? double(x - TrackRect.left() - w / 2) / double(span) : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    if (Controller) Controller->SeekToFraction(f);
}

void TGraphicsManager::CalcPos(int w, int& x, int& top, int& bottom) const {
    int64_t p = Controller ? Controller->PlayPos() : 0;
    int64_t n = Controller ? Controller->SongLen() : 0;
    // A recording of unknown length puts the panel at the end once it has begun.
    if (n < 1) n = 1;
    if (p > n) p = n;
    const int64_t span = TrackRect.right() - TrackRect.left() - w;
    x = TrackRect.left() + static_cast<int>(p * span / n);
    top = TrackRect.top();
    bottom = TrackRect.bottom();
}

void TGraphicsManager::PaintPlayBar(QWidget* sender) {
    if (!sender) return;
    UpdateB1();
    QPainter painter(sender);
    const QRect area(0, 0, sender->width(), sender->height());
    painter.drawImage(area, ColourLevel == 100 ? BmpOrig : BmpGray, area);
    if (!Controller || !Controller->IsPlaying(true)) return;
    CalcTR();
    painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
    const QPoint outline[] = {TrackRect.topLeft(), TrackRect.topRight(), TrackRect.bottomRight(),
                              TrackRect.bottomLeft(), TrackRect.topLeft()};
    painter.drawPolyline(outline, 5);
}

void TGraphicsManager::CalcTR() {
    if (!PaintBox) return;
    // The track keeps to the upper half of the bar; the buttons and the search box take the lower.
    TrackRect.setCoords(16, 8, PaintBox->width() - 16, PaintBox->height() / 2 - 4);
}

void TGraphicsManager::CalcTransition() {
    const TPlayStatus status = CurrentStatus();
    if (LastStatus == plPlaying && status != plPlaying)
        TransitionOff();
    else if (LastStatus != plPlaying && status == plPlaying)
        TransitionOn();
    LastStatus = status;
}

void TGraphicsManager::TransitionOn() {
    Fading = false;
    if (ColourLevel == 100) return;
    FadeStart = NowTick;
    FadeEnd = NowTick + FadeInMs;
    LevelFrom = 0;
    LevelTo = 100;
    // Continue from the present level at the usual speed: the fade began that long ago.
    if (ColourLevel > 0) {
        const int64_t back = ColourLevel * FadeInMs / 100;
        FadeStart -= back;
        FadeEnd -= back;
    }
    Fading = true;
}

void TGraphicsManager::TransitionOff() {
    Fading = false;
    if (ColourLevel == 0) return;
    FadeStart = NowTick;
    FadeEnd = NowTick + FadeOutMs;
    LevelFrom = 100;
    LevelTo = 0;
    if (ColourLevel < 100) {
        const int64_t back = FadeOutMs * (100 - ColourLevel) / 100;
        FadeStart -= back;
        FadeEnd -= back;
    }
    Fading = true;
}

void TGraphicsManager::UpdateTransition() {
    int a = LevelTo;
    if (NowTick < FadeEnd && FadeEnd > FadeStart) {
        const double ratio = double(NowTick - FadeStart) / double(FadeEnd - FadeStart);
        // nearbyint rounds halves to even in the default rounding mode.
        a = static_cast<int>(std::nearbyint((LevelTo - LevelFrom) * ratio)) + LevelFrom;
    }
    // Only even levels: the grey copy is rebuilt at most 50 times per fade.
    a = (a / 2) * 2;
    if (a == ColourLevel) return;
    ColourLevel = a;
    UpdateB2();
    if (PaintBox) PaintBox->update();
}

void TGraphicsManager::UpdateB1() {
    const QSize size = PaintBox ? PaintBox->size() : QSize(0, 0);
    if (BmpOrig.size() == size) return;
    BmpOrig = QImage(size, QImage::Format_RGB32);
    BmpOrig.fill(Qt::white);
    const QImage source = Image ? Image->pixmap().toImage() : QImage();
    if (!source.isNull() && !size.isEmpty()) {
        // The bottom strip of the picture, as high as the box, stretched across its width.
        QPainter painter(&BmpOrig);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect from(0, source.height() - size.height(), source.width(), size.height());
        painter.drawImage(QRect(QPoint(0, 0), size), source, from);
    }
    UpdateB2();
}

void TGraphicsManager::UpdateB2() {
    BmpGray = BmpOrig.copy();
    DoGray(BmpGray, ColourLevel);
}

} // namespace vdp

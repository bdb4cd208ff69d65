#include "ui/pictures.h"

#include "controller/resources.h"

#include <QPainter>

#include <string>

namespace vdp {

QPixmap ResPixmap(const char* name) {
    QPixmap pixmap;
    const std::string bytes = GetRes(name);
    pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
    return pixmap;
}

QIcon CommandIcon(const char* themeName, const char* fallback, bool fromTheme) {
    const QIcon source =
        fromTheme ? QIcon::fromTheme(themeName, QIcon(ResPixmap(fallback))) : QIcon(ResPixmap(fallback));
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 48}) {
        const QPixmap normal = source.pixmap(size, size);
        if (normal.isNull()) continue;
        icon.addPixmap(normal, QIcon::Normal);
        // Qt's own disabled look only greys the picture, which on the play bar's picture reads as
        // enabled: a disabled command is drawn at a third of its strength.
        QPixmap faded(normal.size());
        faded.setDevicePixelRatio(normal.devicePixelRatio());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.3);
        painter.drawPixmap(0, 0, normal);
        painter.end();
        icon.addPixmap(faded, QIcon::Disabled);
    }
    return icon;
}

} // namespace vdp

#include "ui/controls/UiResources.h"

#include "ui/res/ids.h"

// The windows live in a static library, whose resource registration the linker would
// drop; registering on first use keeps it. (Q_INIT_RESOURCE must not be used inside a
// namespace.)
static void EnsureRegistered() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(ui);
        return true;
    }();
    (void)registered;
}

QString ResourceFile(int id) {
    EnsureRegistered();
    const char* ext = id == ids::kLoginAnimation ? "gif" : "png";
    return QStringLiteral(":/res/%1.%2").arg(id).arg(QLatin1String(ext));
}

QPixmap ResourcePixmap(int id) {
    return QPixmap(ResourceFile(id));
}

QIcon ResourceIcon(int id) {
    return QIcon(ResourceFile(id));
}

QIcon ToolButtonIcon(int picture) {
    EnsureRegistered();
    return QIcon(QStringLiteral(":/res/tool%1.png").arg(picture));
}

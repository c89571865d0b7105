#include "updater/UpdaterLook.h"

// The resources live in a static library, so they are registered on first use.
QIcon ProgramIcon() {
    Q_INIT_RESOURCE(updater);
    return QIcon(QStringLiteral(":/updater/128.png"));
}

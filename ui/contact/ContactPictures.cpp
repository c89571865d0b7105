#include "ui/contact/ContactPictures.h"

#include <QtCore/qglobal.h>

// The panel lives in a static library, whose resource registration the linker would drop;
// registering on first use keeps it. Q_INIT_RESOURCE must be used outside any namespace.
static void EnsureContactPicturesRegistered() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(contact);
        return true;
    }();
    (void)registered;
}

QString ContactPictureFile(int id) {
    EnsureContactPicturesRegistered();
    return QStringLiteral(":/res/%1.png").arg(id);
}

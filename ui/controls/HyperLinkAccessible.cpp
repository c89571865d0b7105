/*
 * Gives CHyperLink its accessible form. The factory builds a link interface for CHyperLink
 * objects, names it by its text, and runs Activate for the press action.
 */
#include "ui/controls/HyperLinkAccessible.h"

#include <mutex>

#include "ui/controls/CHyperLink.h"

namespace {

QAccessibleInterface* MakeForLink(const QString& className, QObject* object) {
    // Returning null for any other class leaves those objects to Qt's other factories.
    if (className == QLatin1String("CHyperLink") && object != nullptr && object->isWidgetType()) {
        return new HyperLinkAccessible(static_cast<CHyperLink*>(object));
    }
    return nullptr;
}

}  // namespace

HyperLinkAccessible::HyperLinkAccessible(CHyperLink* link)
    : QAccessibleWidget(link, QAccessible::Link) {}

void HyperLinkAccessible::Install() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(MakeForLink); });
}

CHyperLink* HyperLinkAccessible::Link() const {
    return static_cast<CHyperLink*>(widget());
}

QString HyperLinkAccessible::text(QAccessible::Text kind) const {
    // An explicitly set accessible name wins; otherwise the visible text names the link.
    if (kind == QAccessible::Name && Link()->accessibleName().isEmpty()) {
        return Link()->text();
    }
    return QAccessibleWidget::text(kind);
}

QStringList HyperLinkAccessible::actionNames() const {
    // The press action is listed first, ahead of the widget's own actions.
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void HyperLinkAccessible::doAction(const QString& name) {
    if (name == pressAction()) {
        Link()->Activate();
        return;
    }
    QAccessibleWidget::doAction(name);
}

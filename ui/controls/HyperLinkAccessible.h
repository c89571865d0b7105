#pragma once
// What assistive technology sees of a CHyperLink: a link named by its text, with the one
// action "press" that follows it. A label would be read as plain text that cannot act.
#include <QAccessibleWidget>

class CHyperLink;

class HyperLinkAccessible : public QAccessibleWidget {
public:
    explicit HyperLinkAccessible(CHyperLink* link);

    // Registers the interface with Qt's accessibility once per process (any call after
    // the first does nothing): Qt asks its factories by class name.
    static void Install();

    QString text(QAccessible::Text kind) const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

private:
    CHyperLink* Link() const;
};

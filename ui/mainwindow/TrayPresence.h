#pragma once
// The main window's place in the notification area: the icon with its menu (open panel,
// settings, logout, exit; a double click opens the panel), its two pictures and its tip, and the
// tray host watched once a second: a host that comes (back) gets the icon again, one that goes away
// is reported, so the window does not stay hidden where nothing can bring it back.
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>

class CTrayIcon;
class QMenu;
class QWidget;

class TrayPresence : public QObject {
    Q_OBJECT
public:
    // The icon is added when trayAvailable says a host is there.
    TrayPresence(QWidget* window, std::function<bool()> trayAvailable);

    CTrayIcon* Icon() const { return icon_; }
    QMenu* Menu() const { return menu_; }
    // An icon is there to bring a hidden window back.
    bool Usable() const;
    // The tip: the program's name, the count of unread messages while there are any, then
    // the member (nickname and member id).
    void SetMember(const QString& member, int unread);
    void ShowUnread(int unread);
    // The second picture (messages wait) or the main one.
    void ShowAlternatePicture(bool alternate);
    bool AlternatePictureShown() const { return alternate_; }
    // A step of the window's timer; true when the tray host went away since the last one.
    bool HostGone();

signals:
    // An entry of the menu was chosen, or the icon double-clicked (open the panel).
    void command(int id);

private:
    void BuildMenu(QWidget* window);
    QIcon Picture() const;
    int PictureId() const;
    // A host that came (back): the icon is added again, also one the boss key removed.
    void AddAgain();

    std::function<bool()> trayAvailable_;
    QIcon mainIcon_;
    QIcon alternateIcon_;
    QMenu* menu_ = nullptr;
    CTrayIcon* icon_ = nullptr;
    bool alternate_ = false;
    bool hostSeen_ = false;
    QString member_;
};

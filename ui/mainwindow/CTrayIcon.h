#pragma once
// The notification-area icon: its picture, tip and menu, whether it was created (a tray
// host was there) and whether it is removed for the moment (boss key). Without a tray host
// nothing is created and every update is skipped; the window works all the same.
#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit CTrayIcon(QObject* parent);

    // Adds the icon with the picture and the tip "Veloria网桌面" when a tray host is there.
    bool Create(const QIcon& icon, int iconId, QMenu* menu, bool trayAvailable);
    bool Created() const { return created_; }
    bool Hidden() const { return hidden_; }
    // The resource number of the picture shown (225 or 226).
    int IconId() const { return iconId_; }
    QString Tip() const { return tip_; }

    void SetTip(const QString& tip);
    void SetIcon(const QIcon& icon, int iconId);
    // Removes the icon from the notification area for the moment / shows it again.
    void Remove();
    void AddAgain();
    // Removes it for good (exit).
    void Delete();

signals:
    void leftButtonDown();
    void doubleClicked();
    void menuRequested();

private:
    QSystemTrayIcon* tray_ = nullptr;
    bool created_ = false;
    bool hidden_ = false;
    int iconId_ = 0;
    QString tip_;
};

#pragma once
// What the conversation view and the simple view share: a rich-text browser that never
// navigates. A followed link opens in the member's browser, an "app:" address does
// nothing, pictures come only from the emoticon folder (any other source shows nothing
// and nothing is fetched), animated emoticons play while the view is shown, and the
// context menu is the owner's (customContextMenuRequested).
#include <QImage>
#include <QList>
#include <QTextBrowser>
#include <QUrl>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class QMovie;

struct HtmlViewHooks {
    // Opens an address in the member's browser.
    std::function<bool(std::string_view url)> openUrl;
    // The only folder pictures are read from, with a trailing "/".
    std::string emoticonFolder;
    // Commands of the page itself ("app:<command>"); a view without it follows none.
    std::function<void(const std::string& command)> appCommand = {};

    // The platform's browser and the settings' emoticon folder.
    static HtmlViewHooks Process();
};

class CFixHtmlView : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr int kPlaceholderId = 1035;

    CFixHtmlView(HtmlViewHooks hooks, QWidget* parent);

    // How many emoticon animations run (paused ones not counted).
    int RunningAnimations() const;

protected:
    // Takes the place and the id of the dialog's placeholder 1035; false without one.
    bool ReplacePlaceholder(QWidget* dialog);
    // Ends the animations of pictures the document no longer shows (after a clear).
    void ForgetPictures();
    // A link was opened in the browser.
    virtual void OnLinkOpened() {}

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Animation {
        QMovie* movie = nullptr;
        QList<QUrl> names;  // the document's names for the picture
    };

    // Pictures of the emoticon folder; nothing for any other source or resource type.
    QVariant LoadResource(int type, const QUrl& name);
    void FollowLink(const QUrl& url);
    QString EmoticonFile(const QUrl& name) const;
    QImage EmoticonImage(const QString& file, const QUrl& name);
    void ShowFrame(const QString& file);

    HtmlViewHooks hooks_;
    QString folder_;  // canonical emoticon folder
    std::map<QString, Animation> animations_;
};

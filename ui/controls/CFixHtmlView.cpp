#include "ui/controls/CFixHtmlView.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QTextDocument>

#include "platform/OpenUrl.h"
#include "settings/AppSettings.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"

namespace {

// A document that takes every resource from its view alone: the plain document would read
// any local file, "qrc:" and "data:" addresses by itself when the view gives nothing.
// Each name is asked for once and kept as the document's own resource; a refused picture
// becomes one transparent pixel (a missing one would be drawn as a file icon).
class ViewDocument : public QTextDocument {
public:
    using Loader = std::function<QVariant(int type, const QUrl& name)>;

    ViewDocument(Loader loader, QObject* parent)
        : QTextDocument(parent), loader_(std::move(loader)) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        QVariant resource = loader_(type, name);
        if (resource.isNull() && type == ImageResource) {
            QImage nothing(1, 1, QImage::Format_ARGB32);
            nothing.fill(Qt::transparent);
            resource = nothing;
        }
        addResource(type, name, resource);
        return resource;
    }

private:
    Loader loader_;
};

}  // namespace

HtmlViewHooks HtmlViewHooks::Process() {
    return {[](std::string_view url) { return OpenUrl(url); },
            AppSettings::Instance().emoticonFolder};
}

CFixHtmlView::CFixHtmlView(HtmlViewHooks hooks, QWidget* parent)
    : QTextBrowser(parent), hooks_(std::move(hooks)) {
    const QFileInfo folder(ToQt(hooks_.emoticonFolder));
    folder_ = folder.isDir() ? folder.canonicalFilePath() : QString();
    setDocument(new ViewDocument(
        [this](int type, const QUrl& name) { return LoadResource(type, name); }, this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // A view grows for as long as its window lives; nothing is ever undone in it.
    document()->setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, &CFixHtmlView::FollowLink);
}

bool CFixHtmlView::ReplacePlaceholder(QWidget* dialog) {
    QWidget* placeholder = dialog != nullptr ? FindControl(dialog, kPlaceholderId) : nullptr;
    if (placeholder == nullptr) {
        return false;
    }
    const QRect place = placeholder->geometry();
    delete placeholder;
    setParent(dialog);
    setObjectName(QString::number(kPlaceholderId));
    setGeometry(place);
    show();
    return true;
}

void CFixHtmlView::FollowLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("app")) {
        if (hooks_.appCommand) {
            hooks_.appCommand(url.path().toStdString());
            OnLinkOpened();
        }
        return;
    }
    // Only the web goes to the member's browser: the system's opener would run whatever it
    // maps a file:, javascript: or any other address to.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return;
    }
    if (hooks_.openUrl) {
        hooks_.openUrl(url.toString(QUrl::FullyEncoded).toStdString());
    }
    OnLinkOpened();
}

// The file a picture name stands for when it lies inside the emoticon folder; empty for
// every other name (other folders, "..", any scheme but a local file).
QString CFixHtmlView::EmoticonFile(const QUrl& name) const {
    if (folder_.isEmpty() || (!name.scheme().isEmpty() && !name.isLocalFile())) {
        return {};
    }
    const QFileInfo file(name.isLocalFile() ? name.toLocalFile() : name.path());
    const QString path = file.canonicalFilePath();
    return path.startsWith(folder_ + QLatin1Char('/')) ? path : QString();
}

QVariant CFixHtmlView::LoadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource) {
        return {};
    }
    const QString file = EmoticonFile(name);
    if (file.isEmpty()) {
        return {};
    }
    return EmoticonImage(file, name);
}

QImage CFixHtmlView::EmoticonImage(const QString& file, const QUrl& name) {
    auto found = animations_.find(file);
    if (found == animations_.end()) {
        auto* movie = new QMovie(file, QByteArray(), this);
        if (!movie->isValid() || movie->frameCount() <= 1) {
            delete movie;
            return QImageReader(file).read();
        }
        connect(movie, &QMovie::frameChanged, this, [this, file] { ShowFrame(file); });
        found = animations_.emplace(file, Animation{movie, {}}).first;
        movie->jumpToFrame(0);
        if (isVisible()) {
            movie->start();
        }
    }
    if (!found->second.names.contains(name)) {
        found->second.names.append(name);
    }
    return found->second.movie->currentImage();
}

void CFixHtmlView::ShowFrame(const QString& file) {
    const Animation& animation = animations_.at(file);
    const QImage frame = animation.movie->currentImage();
    for (const QUrl& name : animation.names) {
        document()->addResource(QTextDocument::ImageResource, name, frame);
    }
    viewport()->update();
}

void CFixHtmlView::ForgetPictures() {
    for (auto& [file, animation] : animations_) {
        delete animation.movie;
    }
    animations_.clear();
}

int CFixHtmlView::RunningAnimations() const {
    int running = 0;
    for (const auto& [file, animation] : animations_) {
        running += animation.movie->state() == QMovie::Running ? 1 : 0;
    }
    return running;
}

void CFixHtmlView::showEvent(QShowEvent* event) {
    QTextBrowser::showEvent(event);
    for (auto& [file, animation] : animations_) {
        if (animation.movie->state() == QMovie::Paused) {
            animation.movie->setPaused(false);
        } else if (animation.movie->state() == QMovie::NotRunning) {
            animation.movie->start();
        }
    }
}

void CFixHtmlView::hideEvent(QHideEvent* event) {
    QTextBrowser::hideEvent(event);
    for (auto& [file, animation] : animations_) {
        if (animation.movie->state() == QMovie::Running) {
            animation.movie->setPaused(true);
        }
    }
}

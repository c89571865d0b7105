// How long one received message of 1 MiB holds the GUI thread in a shown chat window once
// it is cut for the view as the pipeline cuts it, by the kind of its text: the window's
// append (conversion, sanitizer, insertion) and the layout and drawing that follow it;
// the worst of five runs. Run it on a real X server (Xvfb) to count the drawing, e.g.
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/<preset>/bench/long_message_bench
// Without an X server it runs offscreen.
#include <stdlib.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "chat/ChatTextConversions.h"
#include "chat/EmoticonList.h"
#include "chat/HtmlSanitizer.h"
#include "common/Jid.h"
#include "common/TextConv.h"
#include "ui/chat/CMessageDlg.h"
#include "ui/chat/LoadEmoticons.h"
#include "ui/tests/OpenedChat.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kEmoticons = LUMORA_SOURCE_DIR "/dist/emoticon/";

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A text of at least `bytes` bytes made of one piece repeated.
std::string Repeated(const std::string& piece, size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) {
        text += piece;
    }
    return text;
}

struct Kind {
    const char* name;
    const char* piece;  // UTF-8
};

struct Timing {
    double append = 0;
    double drawn = 0;
};

Timing Measure(const std::string& body) {
    ChatViewHooks hooks;
    hooks.view = {{}, kEmoticons};
    hooks.runTimer = false;
    OpenedChat chat =
        OpenChat({MakeJid("20002"), "20002", "20002", -1, 1, true}, ChatContext{}, hooks);
    CMessageDlg& window = *chat;
    window.show();
    QApplication::processEvents();
    const auto start = Clock::now();
    chat.Chat().ShowReceivedMessage(1'790'000'000, MakeJid("20002"), body, false);
    const auto appended = Clock::now();
    window.repaint();
    QApplication::processEvents();
    return {Ms(appended - start), Ms(Clock::now() - appended)};
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    LoadEmoticons(kEmoticons + "emoticon.ini", kEmoticons);
    const std::string picture = "<img src=\"" + EmoticonList::Instance().Entries()[0].path + "\">";
    const std::vector<Kind> kinds = {
        {"Chinese, no line break", "今天天气很好我们一起去公园散步吧"},
        {"ASCII, one long word", "abcdefghijklmnopqrstuvwxyz0123456789"},
        {"ASCII words", "hello there, how are you "},
        {"a line break every 8 characters", "你好你好你好你好\r\n"},
        {"line breaks only", "\r\n"},
        {"lone line feeds only", "\n"},
        {"three-byte emoticon codes only", "/色"},
        {"an emoticon on every line", "x\r\n/微笑"},
        {"line breaks and emoticons in turn", "\r\n/色"},
        {"emoticon pictures as html", picture.c_str()},
        {"links", "<a href=\"http://a.com/\">x</a>"},
    };
    std::printf("platform %s; a 1 MiB message cut to %zu bytes, at most %zu pictures\n",
                qPrintable(QGuiApplication::platformName()), kMaxShownBytes, kMaxChatPictures);
    std::printf("%-34s %12s %12s %12s\n", "text", "append ms", "drawn ms", "total ms");
    for (const Kind& kind : kinds) {
        std::string body = Repeated(Utf8ToAnsi(kind.piece), 1 << 20);
        BoundForView(body);
        std::vector<Timing> runs;
        for (int i = 0; i < 5; ++i) {
            runs.push_back(Measure(body));
        }
        const Timing worst = *std::max_element(runs.begin(), runs.end(), [](auto& a, auto& b) {
            return a.append + a.drawn < b.append + b.drawn;
        });
        std::printf("%-34s %12.1f %12.1f %12.1f\n", kind.name, worst.append, worst.drawn,
                    worst.append + worst.drawn);
    }
    return 0;
}

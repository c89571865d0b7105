// The IM session's parts that need no server: error texts, message hand-over through the
// library's own stanza parsing, the library-numbering map, log redaction and the log file.
#include <gloox/client.h>
#include <gloox/parser.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/TextConv.h"
#include "im/CIM.h"
#include "im/ErrorText.h"
#include "im/GlooxCodes.h"
#include "im/LogRedaction.h"
#include "im/ProtocolLog.h"

namespace {

// One report handed to the intake. The defaulted == lets a test compare the whole recorded list
// against the expected one with a single EXPECT_EQ.
struct Handed {
    std::string text;
    int type;
    std::string sender;
    bool operator==(const Handed&) const = default;
};

// Appends every OnSystemMessage call in arrival order, so a case checks both the content and the
// number of reports. An empty list means nothing was handed over.
class RecordingIntake : public IMessageIntake {
public:
    void OnSystemMessage(const std::string& text, int type, const std::string& sender) override {
        handed.push_back({text, type, sender});
    }
    std::vector<Handed> handed;
};

// The process id in the name keeps concurrent runs of the test binary from sharing one file.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (name + std::to_string(getpid()))).string();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Expected texts are written in UTF-8 and converted with Utf8ToAnsi before the comparison. Codes 0
// and 17 give an empty text. Codes that fall in gaps or past the table (19, 99, 103, -1) all give
// the unknown-error text.
TEST(CimErrorText, EveryCodeOfTheTableAndUnknownOnes) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, ""},
        {1, "发生流错误!"},
        {2, "传入的流版本不被支持!"},
        {3, "服务器关闭!"},
        {4, "HTTP/SOCKS5需要认证!"},
        {5, "HTTP/SOCKS5代理认证失败!"},
        {6, "HTTP/SOCKS5代理需要一个不支持的认证机制!"},
        {7, "发生了一个 I/O 错误!"},
        {8, "XML解析发生错误!"},
        {9, "连接被服务器拒绝!"},
        {10, "解析服务器主机名失败!"},
        {11, "内存不足!"},
        {12, "不支持的服务器认证机制!"},
        {13, "服务器证书不能被验证或tls握手不能成功完成!"},
        {14, "服务器需要tls,但却没有提供，或者没有编译!"},
        {15, "协商/初始化压缩失败!"},
        {16, "用户名/密码错误!"},
        {17, ""},
        {18, "没有活动的连接!"},
        {100, "登录超时!"},
        {101, "不能连接到代理服务器!"},
        {102, "您的帐号已在其他地方登录。"},
        {19, "未知错误!"},
        {99, "未知错误!"},
        {103, "未知错误!"},
        {-1, "未知错误!"},
    };
    for (const auto& [code, utf8] : cases) {
        EXPECT_EQ(ErrorText(code), Utf8ToAnsi(utf8)) << code;
    }
}

TEST(CimCodes, OlderLibraryNumberingMapsOntoTheLibrary) {
    // The expected message-type codes are single bits, doubling from 4096 (2^12) up to 65536
    // (2^16).
    EXPECT_EQ(MessageTypeCode(gloox::Message::Chat), 4096);
    EXPECT_EQ(MessageTypeCode(gloox::Message::Error), 8192);
    EXPECT_EQ(MessageTypeCode(gloox::Message::Groupchat), 16384);
    EXPECT_EQ(MessageTypeCode(gloox::Message::Headline), 32768);
    EXPECT_EQ(MessageTypeCode(gloox::Message::Normal), 65536);
    // The contact panel's code 2 is "chat", which the library in use numbers differently.
    EXPECT_EQ(PresenceFromCode(kPresenceChat), gloox::Presence::Chat);
    // A code the map does not know, such as 42, falls back to Available, the same as code 1.
    EXPECT_EQ(PresenceFromCode(1), gloox::Presence::Available);
    EXPECT_EQ(PresenceFromCode(6), gloox::Presence::Unavailable);
    EXPECT_EQ(PresenceFromCode(42), gloox::Presence::Available);
}

// Stanzas go through the library's parser and dispatch into the session's handler, as
// they do on a live connection.
TEST(CimMessages, StanzasWithABodyAreHandedOverWithTypeAndBareSender) {
    // An empty expected list states that the stanza must produce no report at all.
    struct Case {
        std::string xml;
        std::vector<Handed> expected;
    };
    // Every stanza is addressed to the full JID of the client built below, as a live server would
    // address it.
    const std::string to = "to='10002@im.veloria.com/30-desktop_10002'";
    const std::string text = "<text xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>对方不在线</text>";
    // A sender is expected as its bare JID with the resource cut off. A message without a type
    // attribute counts as normal. An empty body, or a subject alone, hands nothing over. An error
    // stanza hands over its error text rather than its body, and an error without a body hands
    // nothing over even when it carries a text. Non-ASCII texts are compared after Utf8ToAnsi.
    const std::vector<Case> cases = {
        {"<message from='8888@im.veloria.com/site' " + to +
             "><body>新邮件 PGh0bWw+</body></message>",
         {{Utf8ToAnsi("新邮件 PGh0bWw+"), kMessageNormal, "8888@im.veloria.com"}}},
        {"<message type='chat' from='10003@im.veloria.com/phone' " + to +
             "><body>hi</body></message>",
         {{"hi", kMessageChat, "10003@im.veloria.com"}}},
        {"<message type='headline' from='8888@im.veloria.com' " + to + "><body>h</body></message>",
         {{"h", kMessageHeadline, "8888@im.veloria.com"}}},
        {"<message from='8888@im.veloria.com' " + to + "><body></body></message>", {}},
        {"<message from='8888@im.veloria.com' " + to + "><subject>s</subject></message>", {}},
        {"<message type='error' from='10003@im.veloria.com' " + to +
             "><body>the body</body><error type='cancel'><service-unavailable "
             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>" +
             text + "</error></message>",
         {{Utf8ToAnsi("对方不在线"), kMessageError, "10003@im.veloria.com"}}},
        {"<message type='error' from='10003@im.veloria.com' " + to +
             "><error type='cancel'><service-unavailable "
             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>" +
             text + "</error></message>",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A fresh session and intake for each case keep reports from one case out of the next
        // case's list.
        CIM cim;
        RecordingIntake intake;
        cim.SetMessageIntake(&intake);
        // The client never connects. Its JID and password only give the parser a dispatcher that
        // routes messages to the handler registered on the next line.
        gloox::Client client(gloox::JID("10002@im.veloria.com/30-desktop_10002"), "x");
        client.registerMessageHandler(&cim);
        gloox::Parser parser(&client);
        std::string xml = c.xml;
        // -1 from feed is taken as "parsed without error". Because this is an ASSERT inside the
        // loop, a failure here ends the whole test, not just this case.
        ASSERT_EQ(parser.feed(xml), -1);
        EXPECT_EQ(intake.handed, c.expected);
    }
}

TEST(CimLogRedaction, SecretsNeverReachTheLog) {
    // The secrets include an empty entry. The unchanged parts of the expected lines show that this
    // entry removes nothing.
    const std::string digest = "e10adc3949ba59abbe56e057f20f883e";
    const std::vector<std::string> secrets = {digest, "123456", ""};
    // The contents of SASL elements become the mark, while a self-closing success is left alone. A
    // response cut off at the end of the line is redacted to that end. A Proxy-Authorization value
    // loses its scheme as well. Secret values are found in plain text too. Element names that
    // merely begin like a sensitive one, such as authenticate and responses, stay intact.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' "
         "mechanism='SCRAM-SHA-1'>biwsbj0xMDAw</auth>",
         "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' "
         "mechanism='SCRAM-SHA-1'>[redacted]</auth>"},
        {"<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>cj1meWtv</challenge>",
         "<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>[redacted]</challenge>"},
        {"<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>Yz1iaXdz</response><x/>",
         "<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>[redacted]</response><x/>"},
        {"<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>dj1ybUY5</success>",
         "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>[redacted]</success>"},
        {"<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>",
         "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>"},
        {"<iq><query><password>123456</password><digest>abc</digest></query></iq>",
         "<iq><query><password>[redacted]</password><digest>[redacted]</digest></query></iq>"},
        {"<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>Yz1iaXdz",
         "<response xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>[redacted]"},
        {"CONNECT a:5222 HTTP/1.0\r\nProxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n\r\n",
         "CONNECT a:5222 HTTP/1.0\r\nProxy-Authorization: [redacted]\r\n\r\n"},
        {"password " + digest + " and 123456", "password [redacted] and [redacted]"},
        {"<authenticate>x</authenticate> <responses>y</responses>",
         "<authenticate>x</authenticate> <responses>y</responses>"},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(RedactProtocolLine(line, secrets), expected) << line;
    }
}

TEST(CimLogRedaction, PersonalDataLeavesOnlyItsKindAndSize) {
    // Personal content is replaced by its byte count. For example, the vCard content is the
    // 10-byte <NICKNAME> tag, 6 bytes of UTF-8 and the 11-byte closing tag, which gives 27. The
    // body PHA+5L2g gives 8. Empty or self-closing elements and the look-alike name bodyguard are
    // kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<iq type='result' id='uid:1' from='10001@im.veloria.com'><vCard "
         "xmlns='vcard-temp'><NICKNAME>\xe5\xb0\x8f\xe7\xba\xa2</NICKNAME></vCard></iq>",
         "<iq type='result' id='uid:1' from='10001@im.veloria.com'><vCard "
         "xmlns='vcard-temp'>[omitted: 27 bytes]</vCard></iq>"},
        {"<iq type='get' id='uid:1'><vCard xmlns='vcard-temp'/></iq>",
         "<iq type='get' id='uid:1'><vCard xmlns='vcard-temp'/></iq>"},
        {"<message from='8888@im.veloria.com' id='n7'><body>PHA+5L2g</body></message>",
         "<message from='8888@im.veloria.com' id='n7'><body>[omitted: 8 bytes]</body></message>"},
        {"<message type='chat'><subject>hi</subject><body>see you</body><html "
         "xmlns='http://jabber.org/protocol/xhtml-im'><body>see <b>you</b></body></html>"
         "</message>",
         "<message type='chat'><subject>[omitted: 2 bytes]</subject><body>[omitted: 7 bytes]"
         "</body><html xmlns='http://jabber.org/protocol/xhtml-im'>[omitted: 32 bytes]</html>"
         "</message>"},
        {"<message type='error' id='m1'><body/><error code='503' type='cancel'>"
         "<service-unavailable/></error></message>",
         "<message type='error' id='m1'><body/><error code='503' type='cancel'>"
         "<service-unavailable/></error></message>"},
        {"<bodyguard>x</bodyguard>", "<bodyguard>x</bodyguard>"},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(RedactProtocolLine(line, {}), expected) << line;
    }
}

TEST(CimProtocolLog, EmptiedAtOpenPrivateAndOneBlockPerLine) {
    const std::string path = TempPath("cim-log-");
    {
        // A previous run's text is written first, so an empty file after Open shows that Open
        // truncates.
        std::ofstream old(path);
        old << "a previous run\n";
    }
    // Setting 0644 first means the 0600 check proves that Open narrows the mode of an existing
    // file, not only of a new one.
    chmod(path.c_str(), 0644);
    ProtocolLog log;
    ASSERT_TRUE(log.Open(path));
    EXPECT_EQ(ReadFile(path), "");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The area is printed in decimal (0x40000 is 262144), and every entry is followed by a line of
    // 62 dashes.
    log.Write(0, 0x40000, "<stream:stream to='im.veloria.com'>");
    log.Write(2, 8, "end");
    const std::string dashes(62, '-');
    EXPECT_EQ(ReadFile(path), "level: 0, area: 262144, <stream:stream to='im.veloria.com'>\n" +
                                  dashes + "\nlevel: 2, area: 8, end\n" + dashes + "\n");
    std::remove(path.c_str());
}

TEST(CimProtocolLog, AFileThatCannotBeOpenedLeavesLoggingOff) {
    ProtocolLog log;
    // The directory does not exist, so Open fails. The Write afterwards checks that writing to a
    // closed log is accepted with no file behind it.
    EXPECT_FALSE(log.Open("/nonexistent-folder/log.txt"));
    EXPECT_FALSE(log.IsOpen());
    log.Write(0, 0, "nothing");
}

/*
 * Shared plumbing for the site contract tests. A global gtest environment writes a version file
 * into a temporary update folder and starts one DevSiteFixture before any test runs. After all
 * tests it deletes the fixture and the folder. Requests go through CHttpClient: Fetch sends a GET
 * or a body-less POST, and Rest builds a signed body that RestBody posts. Read then collects the
 * status and body and closes the client. Site() and UpdateFolder() are meaningful only between the
 * environment's SetUp and TearDown.
 */
#include "devsite/tests/SiteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/Hosts.h"
#include "common/Md5Hex.h"
#include "web/http/CHttpClient.h"

namespace {

// Created in SiteEnvironment::SetUp and deleted in TearDown. It is null outside that span, and
// Site() would then dereference null.
DevSiteFixture* g_site = nullptr;
std::string g_updateFolder;

class SiteEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_updateFolder = std::filesystem::temp_directory_path() / "veloria-update-test";
        std::filesystem::create_directories(g_updateFolder);
        // These bytes are exactly what the update-area test and the proxy test expect to read
        // back.
        std::ofstream(g_updateFolder + "/lumora_version.txt") << "[im]\nversion=3.14\nfilter=2\n";
        g_site = new DevSiteFixture;
        DevSiteFixture::Config config;
        config.updateDir = g_updateFolder;
        std::string error;
        // A failed start fails the environment and prints the fixture's error text.
        ASSERT_TRUE(g_site->Start(config, &error)) << error;
    }
    void TearDown() override {
        // The fixture is deleted before its update folder is removed.
        delete g_site;
        g_site = nullptr;
        std::filesystem::remove_all(g_updateFolder);
    }
};

// Registering at namespace scope makes gtest run this environment around the whole test program
// without any code in main(). gtest takes ownership of the pointer.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SiteEnvironment);

// Percent-encodes every byte except letters, digits and "-._~", using uppercase hex. For a space
// (0x20), c>>4 is 2 and c&15 is 0, so "a b" becomes "a%20b". Multibyte UTF-8 text is encoded byte
// by byte.
std::string Encode(const std::string& value) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Status and body are read only when the request went out, and the client is closed in every case.
// The body is cut at 1 << 20 bytes, and bytes holds whatever ReadToBuffer returned.
HttpResult Read(CHttpClient& client, bool sent) {
    HttpResult result;
    result.sent = sent;
    if (sent) {
        result.status = client.GetStatusCode();
        std::vector<char> buffer(1 << 20);
        result.bytes = client.ReadToBuffer(buffer.data(), buffer.size());
        result.body.assign(buffer.data(), result.bytes);
    }
    client.Close();
    return result;
}

}  // namespace

DevSiteFixture& Site() {
    return *g_site;
}

const std::string& UpdateFolder() {
    return g_updateFolder;
}

// If Connect fails, the && skips the send, so sent is false and Read takes no status or body.
HttpResult Fetch(const char* host, const std::string& path, bool post) {
    CHttpClient client;
    const bool sent = client.Connect(host) &&
                      (post ? client.SendPost(path.c_str()) : client.SendGet(path.c_str()));
    return Read(client, sent);
}

HttpResult RestBody(const std::string& body) {
    CHttpClient client;
    const bool sent = client.Connect(API_HOST) && client.SendRestPost(body);
    return Read(client, sent);
}

// The signature covers all fields sorted by name, then by value. They are joined as name=value
// with no separator, and signKey is appended. So {b=2, a=1} with key K hashes "a=1b=2K". The body
// keeps the unsorted order.
std::string SignedBody(const std::string& method, Fields fields, const std::string& signKey) {
    fields.emplace_back("api_key", Site().Site().Settings().apiKey);
    fields.emplace_back("format", "JSON");
    fields.emplace_back("method", method);
    Fields sorted = fields;
    std::sort(sorted.begin(), sorted.end());
    std::string signedText;
    for (const auto& [name, value] : sorted) {
        signedText += name + "=" + value;
    }
    // sig is added only after hashing, so it is never part of the signed text.
    fields.emplace_back("sig", Md5Hex(signedText + signKey));
    std::string body;
    for (const auto& [name, value] : fields) {
        body += (body.empty() ? "" : "&") + name + "=" + Encode(value);
    }
    return body;
}

// A uid of 0 makes an anonymous call with no usr_id or password. Otherwise those two fields come
// before the method's own fields.
HttpResult Rest(const std::string& method, const Fields& own, int uid,
                const std::string& password) {
    Fields fields;
    if (uid != 0) {
        fields = {{"usr_id", std::to_string(uid)}, {"password", password}};
    }
    fields.insert(fields.end(), own.begin(), own.end());
    return RestBody(SignedBody(method, fields, Site().Site().Settings().signKey));
}

// Parse errors are discarded, and any failure yields a null Json::Value.
Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) {
        return Json::Value();
    }
    return value;
}

// A non-200 status records a non-fatal failure naming the method, but the body is still parsed.
Json::Value RestJson(const std::string& method, const Fields& own, int uid,
                     const std::string& password) {
    const HttpResult result = Rest(method, own, uid, password);
    EXPECT_EQ(result.status, 200) << method;
    return ParseJson(result.body);
}

// The password sent is the MD5 hex of the site password. auth_mac is the MD5 of id, digest and
// salt joined; for uid 10001 the input is "10001", then the 32-character digest, then the salt.
std::string SignOn(int uid, const std::string& sitePassword, const std::string& salt) {
    const std::string id = std::to_string(uid);
    const std::string digest = Md5Hex(sitePassword);
    return "client_usr_id=" + id + "&password=" + digest +
           "&auth_mac=" + Md5Hex(id + digest + salt);
}

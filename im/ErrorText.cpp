/*
 * Turns a connection code into the login panel's text, looking it up in a fixed table of UTF-8
 * texts and converting the result to the program's 8-bit text on each call.
 */
#include "im/ErrorText.h"

#include <map>
#include <string_view>

#include "common/TextConv.h"

std::string ErrorText(int code) {
    static const std::map<int, std::string_view> kTexts = {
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
    };
    // Codes 0 and 17 yield empty text, not the unknown-code fallback.
    const auto found = kTexts.find(code);
    return Utf8ToAnsi(found == kTexts.end() ? "未知错误!" : found->second);
}

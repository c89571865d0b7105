/*
 * Edits the proxy part of the shared AppSettings and lets a proxy through only after a test. Test
 * reads the trimmed fields, checks server and port, keeps them in tested_ and hands them to the
 * context's startProxyTest. The answer comes back through the event loop to OnTestResult, which
 * records whether it passed. Confirm stores the fields only when no proxy is used or the last test
 * passed with the very same values.
 */
#include "ui/mainwindow/CConnConfDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/res/ids.h"

namespace {

// Test accepts ports from 1 to kMaxPort only. For example, 8080 passes, while 0 (also what a
// non-number reads as) and 40000 send focus to the port field.
constexpr int kMaxPort = 32767;

// useProxy is left out, so only the values a test actually used are compared.
bool SameProxy(const ProxySettings& a, const ProxySettings& b) {
    return a.type == b.type && a.server == b.server && a.port == b.port && a.user == b.user &&
           a.password == b.password;
}

}  // namespace

CConnConfDlg::CConnConfDlg(QWidget* parent, const UiContext& context)
    : QDialog(parent), context_(context), settings_(*context.settings) {
    setObjectName(QString::number(ids::kConnConfDlg));
    setWindowTitle(QStringLiteral("连接设置"));
    setFixedSize(DluSize(244, 133));
    // testPassed_ stays false until a test passes, so Confirm refuses any proxy whatever tested_
    // holds.
    tested_.type = -1;

    useProxy_ = MakeControl<QCheckBox>(this, ids::kConnUseProxy, QRect(10, 8, 80, 10),
                                       QStringLiteral("使用代理"));
    type_ = NamedByLabel(
        MakeControl<QComboBox>(this, ids::kConnType, QRect(138, 6, 96, 14)),
        MakeControl<QLabel>(this, -1, QRect(100, 9, 36, 10), QStringLiteral("代理选择:")));
    type_->addItems({QStringLiteral("http代理"), QStringLiteral("socks5代理")});
    MakeControl<QGroupBox>(this, -1, QRect(7, 26, 230, 78), QStringLiteral("代理服务器"))->lower();
    server_ = NamedByLabel(
        MakeControl<QLineEdit>(this, ids::kConnServer, QRect(50, 40, 100, 13)),
        MakeControl<QLabel>(this, -1, QRect(14, 42, 34, 10), QStringLiteral("代理 IP:")));
    port_ = NamedByLabel(
        MakeControl<QLineEdit>(this, ids::kConnPort, QRect(182, 40, 46, 13)),
        MakeControl<QLabel>(this, -1, QRect(158, 42, 22, 10), QStringLiteral("端口:")));
    user_ = NamedByLabel(
        MakeControl<QLineEdit>(this, ids::kConnUser, QRect(50, 62, 100, 13)),
        MakeControl<QLabel>(this, -1, QRect(14, 64, 34, 10), QStringLiteral("用户名:")));
    password_ =
        NamedByLabel(MakeControl<QLineEdit>(this, ids::kConnPassword, QRect(50, 82, 100, 13)),
                     MakeControl<QLabel>(this, -1, QRect(14, 84, 34, 10), QStringLiteral("密码:")));
    password_->setEchoMode(QLineEdit::Password);
    test_ = MakeControl<QPushButton>(this, ids::kConnTest, QRect(182, 82, 46, 14),
                                     QStringLiteral("测试"));
    auto* ok =
        MakeControl<QPushButton>(this, ids::kIdOk, QRect(184, 112, 50, 14), QStringLiteral("确定"));
    ok->setDefault(true);
    connect(test_, &QPushButton::clicked, this, &CConnConfDlg::Test);
    connect(ok, &QPushButton::clicked, this, &CConnConfDlg::Confirm);

    useProxy_->setChecked(settings_.useProxy != 0);
    // Only 0 and 1 name an item. Any other stored type selects nothing, which is index -1.
    type_->setCurrentIndex(settings_.proxyType >= 0 && settings_.proxyType < 2 ? settings_.proxyType
                                                                               : -1);
    server_->setText(ToQt(settings_.proxyServer));
    port_->setText(QString::number(settings_.proxyPort));
    user_->setText(ToQt(settings_.proxyUserName));
    password_->setText(ToQt(settings_.proxyPassword));
}

ProxySettings CConnConfDlg::ReadFields() const {
    ProxySettings fields;
    fields.useProxy = useProxy_->isChecked() ? 1 : 0;
    fields.type = type_->currentIndex();
    fields.server = FromQt(server_->text().trimmed());
    fields.port = port_->text().trimmed().toInt();  // not a number: 0
    fields.user = FromQt(user_->text().trimmed());
    fields.password = FromQt(password_->text().trimmed());
    return fields;
}

void CConnConfDlg::Test() {
    if (!useProxy_->isChecked()) {
        return;
    }
    const ProxySettings fields = ReadFields();
    // An empty server or an out-of-range port puts focus on that field and starts no test.
    if (fields.server.empty()) {
        server_->setFocus();
        return;
    }
    if (fields.port < 1 || fields.port > kMaxPort) {
        port_->setFocus();
        return;
    }
    tested_ = fields;
    if (fields.type != kProxyTypeHttp && fields.type != kProxyTypeSocks5) {
        return;
    }
    // The fields and the check box stay disabled until OnTestResult, so the values under test
    // cannot change meanwhile.
    EnableFields(false);
    testRunning_ = true;
    QPointer<CConnConfDlg> self(this);
    // The callback queues the result to the application object instead of calling the dialog
    // directly. The QPointer drops the result if the dialog is gone by the time it runs.
    context_.startProxyTest(fields, [self](bool passed) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, passed] {
                if (self) {
                    self->OnTestResult(passed);
                }
            },
            Qt::QueuedConnection);
    });
}

void CConnConfDlg::OnTestResult(bool passed) {
    testRunning_ = false;
    // testPassed_ speaks only for the values in tested_, and Confirm checks both.
    testPassed_ = passed;
    ShowMessageBox(context_.runModal, this, QStringLiteral("提示"),
                   passed ? QStringLiteral("代理连接测试成功") : QStringLiteral("代理连接测试失败"),
                   passed ? QMessageBox::Information : QMessageBox::Critical);
    EnableFields(true);
}

void CConnConfDlg::EnableFields(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{test_, server_, port_, user_, password_,
                                                      useProxy_, type_}) {
        w->setEnabled(on);
    }
}

void CConnConfDlg::Confirm() {
    const ProxySettings fields = ReadFields();
    // For example, a test passes with port 1080 and the port is then changed to 1081. SameProxy
    // fails, and the message asks for a new test. With the box unchecked, the fields are stored
    // untested.
    if (fields.useProxy != 0 && !(testPassed_ && SameProxy(fields, tested_))) {
        ShowMessageBox(context_.runModal, this, QStringLiteral("提示"),
                       QStringLiteral("请先测试成功后再确定退出"), QMessageBox::Information);
        return;
    }
    // The settings record changes only here, and this dialog does not save it.
    settings_.useProxy = fields.useProxy;
    settings_.proxyType = fields.type;
    settings_.proxyServer = fields.server;
    settings_.proxyPort = fields.port;
    settings_.proxyUserName = fields.user;
    settings_.proxyPassword = fields.password;
    accept();
}

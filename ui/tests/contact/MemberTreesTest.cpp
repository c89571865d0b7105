// The avatar pictures and the member trees offscreen: the framed drawing, row texts through user
// info and remarks, colour and gray rows, recent-chat ordering.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/DescribeMember.h"
#include "ui/contact/AvatarImages.h"
#include "ui/contact/CContactTreeCtrl.h"
#include "ui/contact/CLastChatTreeCtrl.h"
#include "ui/controls/QtText.h"
#include "ui/tests/contact/ContactTestSupport.h"
#include "web/CAvatarManage.h"

namespace {

using namespace std::chrono_literals;

// The only colour in the downloaded picture, so a matching pixel shows that the fetched picture
// was drawn rather than the default or a grayed one.
const QColor kPictureColour(100, 200, 50);

// A cache whose downloads hand out one solid picture, read with Qt.
class AvatarFixture {
public:
    // Writes a 60x70 solid PNG into the temporary folder, then sets up the cache that serves it.
    // file_ is read later, through the download callback, so it must hold the path before any
    // request is made.
    AvatarFixture() {
        file_ = dir_.filePath("solid.png").toStdString();
        QImage solid(60, 70, QImage::Format_RGB32);
        solid.fill(kPictureColour);
        solid.save(QString::fromStdString(file_));
        cache_.SetPictureReader(ReadAvatarPicture, ToAvatarPicture(DefaultAvatarPicture()));
        cache_.ResetAvatarCache();
    }
    // Stops the cache while file_ and dir_ still exist, because the download callback reads file_
    // through this.
    ~AvatarFixture() { cache_.StopAvatarCache(); }

    // Requests the jid's picture and waits until it is in the lists.
    void Fetch(const std::string& jid) {
        cache_.RequestAvatar(jid);
        // Polls up to 300 times at 5 ms, about 1.5 s. The ASSERT_EQ then ends only Fetch, not the
        // calling test, so a timeout shows as a failure while the test keeps running.
        for (int i = 0; i < 300 && cache_.PendingCount() > 0; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(cache_.PendingCount(), 0);
    }

    QTemporaryDir dir_;
    std::string file_;
    // The download callback ignores the jid and always returns the same file, so any fetched
    // member gets the same solid picture.
    CAvatarManage cache_{CAvatarManage::Options{
        2ms, [this](const std::string&) -> std::optional<std::string> { return file_; }}};
};

// A member with the fields the row text reads: name, sex, birth year, province and city. Texts go
// through Utf8ToAnsi because the tree takes that encoding.
SiteUser Zhang() {
    SiteUser user;
    user.uid = "10001";
    user.name = Utf8ToAnsi("张三");
    user.sex = 1;
    user.birthday = "1985-03-02";
    user.province = Utf8ToAnsi("四川");
    user.city = Utf8ToAnsi("成都");
    user.isOnline = 1;
    return user;
}

// Converted to RGB32 so pixelColor comparisons do not depend on the format grab() returns.
QImage Render(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Draws on a black 60x60 canvas. A fetched member gets white corners at x 4 and 51 and y 2 and 49,
// with the picture starting at (5,3) and black outside. A member with no fetched picture gets the
// default picture drawn at an offset of 2 with no white frame, so canvas (49,49) matches default
// (47,47).
TEST(AvatarPicturesTest, FramedAvatarSitsInAWhiteFrameOnlyForKnownMembers) {
    AvatarFixture avatars;
    avatars.Fetch(MakeJid("10001"));
    const QImage defaultPicture = DefaultAvatarPicture().convertToFormat(QImage::Format_RGB32);

    auto draw = [&](const std::string& jid) {
        QImage canvas(60, 60, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        DrawFramedAvatar(avatars.cache_, jid, painter);
        painter.end();
        return canvas;
    };
    const QImage known = draw(MakeJid("10001"));
    for (const QPoint corner : {QPoint(4, 2), QPoint(51, 2), QPoint(4, 49), QPoint(51, 49)}) {
        EXPECT_EQ(known.pixelColor(corner), QColor(Qt::white)) << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(known.pixelColor(5, 3), kPictureColour);
    EXPECT_EQ(known.pixelColor(52, 50), QColor(Qt::black));
    EXPECT_EQ(known.pixelColor(3, 2), QColor(Qt::black));

    const QImage unknown = draw(MakeJid("77777"));
    EXPECT_EQ(unknown.pixelColor(2, 2), defaultPicture.pixelColor(0, 0));
    EXPECT_EQ(unknown.pixelColor(49, 49), defaultPicture.pixelColor(47, 47));
    EXPECT_EQ(unknown.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_NE(unknown.pixelColor(2, 2), QColor(Qt::white));
}

// The row shows the raw jid until user info arrives, then name(sex,age,province,city), with age
// computed as the current year minus 1985. A remark wins even when user info is applied again. An
// empty remark returns the row to DescribeMember. A remark for a removed row changes nothing.
TEST(MemberTreeTest, RowTextFollowsUserInfoAndRemarks) {
    AvatarFixture avatars;
    CContactTreeCtrl tree(nullptr, &avatars.cache_);
    const std::string jid = MakeJid("10001");
    const std::string online = Utf8ToAnsi("在线用户");
    const std::string cart = Utf8ToAnsi("我的购物车");
    tree.AddRow(jid, jid, online);
    EXPECT_TRUE(tree.FindRow(jid, online));
    EXPECT_FALSE(tree.FindRow(jid, cart));
    EXPECT_EQ(tree.VisibleText(jid), jid);

    tree.ApplyUserInfo(Zhang());
    EXPECT_EQ(ToQt(tree.VisibleText(jid)),
              QStringLiteral("张三(男,%1,四川,成都)").arg(QDate::currentDate().year() - 1985));
    tree.ApplyRemark(jid, Utf8ToAnsi("老张"));
    tree.ApplyUserInfo(Zhang());
    EXPECT_EQ(ToQt(tree.VisibleText(jid)), QStringLiteral("老张"));
    tree.ApplyRemark(jid, "");
    EXPECT_EQ(tree.VisibleText(jid), DescribeMember(Zhang()));

    tree.RemoveRow(jid);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    tree.ApplyRemark(jid, "x");  // no row: nothing happens
    EXPECT_TRUE(tree.Rows().empty());
}

// The picture sits 8 px from the left and 2 px below the row top, and samples are taken 10 px
// inside it. The offline fetched member is drawn gray, while the member with no fetched picture
// shows the default picture unchanged.
TEST(MemberTreeTest, OfflineRowsAreGrayAndOnlineRowsColoured) {
    AvatarFixture avatars;
    const std::string known = MakeJid("10001");
    const std::string unknown = MakeJid("10002");
    avatars.Fetch(known);
    CContactTreeCtrl tree(nullptr, &avatars.cache_);
    tree.resize(260, 200);
    tree.AddRow(known, "known member", "g");
    tree.AddRow(unknown, "unknown member", "g");
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));

    const QImage defaultPicture = DefaultAvatarPicture().convertToFormat(QImage::Format_RGB32);
    QImage shot = Render(*tree.viewport());
    const int top0 = tree.visualItemRect(tree.topLevelItem(0)).top();
    const int top1 = tree.visualItemRect(tree.topLevelItem(1)).top();
    EXPECT_EQ(top1 - top0, CMemberTreeCtrl::kRowHeight);
    EXPECT_EQ(shot.pixelColor(8 + 10, top0 + 2 + 10), QColor(170, 170, 170));  // gray picture
    EXPECT_EQ(shot.pixelColor(8 + 10, top1 + 2 + 10), defaultPicture.pixelColor(10, 10));
    EXPECT_EQ(shot.pixelColor(5, top0 + CMemberTreeCtrl::kRowHeight - 1), QColor(247, 243, 247));

    // The same call returns false the first time and true the second. After the two calls, the
    // fetched picture is drawn in its own colour.
    EXPECT_FALSE(tree.SetOnline(known, true));
    EXPECT_TRUE(tree.SetOnline(known, true));
    shot = Render(*tree.viewport());
    EXPECT_EQ(shot.pixelColor(8 + 10, top0 + 2 + 10), kPictureColour);
    SaveScreenshot(tree, "contact_tree_rows");

    tree.SetAllOffline();
    EXPECT_FALSE(tree.FindRow(tree.topLevelItem(0))->online);
    // Looking up a null item gives an empty optional, not a row.
    EXPECT_FALSE(tree.FindRow(static_cast<QTreeWidgetItem*>(nullptr)).has_value());
}

// AddRow with false appends and with true prepends. TouchRow with SortByActivity puts the larger
// value first: c at 100 gives c,d,a,b, then b at 200 gives b,c,d,a. Re-adding a replaces its row
// without adding one, so five rows remain after Zhang is added.
TEST(MemberTreeTest, RecentChatsPutNewPartnersFirstAndMoveActiveOnesUp) {
    AvatarFixture avatars;
    CLastChatTreeCtrl tree(nullptr, &avatars.cache_);
    const std::string a = MakeJid("1"), b = MakeJid("2"), c = MakeJid("3"), d = MakeJid("4");
    for (const auto& jid : {a, b, c}) {
        tree.AddRow(jid, jid, false);
    }
    EXPECT_EQ(tree.JidsInOrder(), (std::vector<std::string>{a, b, c}));
    tree.AddRow(d, d, true);
    EXPECT_EQ(tree.JidsInOrder(), (std::vector<std::string>{d, a, b, c}));
    tree.TouchRow(c, 100);
    tree.SortByActivity();
    EXPECT_EQ(tree.JidsInOrder(), (std::vector<std::string>{c, d, a, b}));
    tree.TouchRow(b, 200);
    tree.SortByActivity();
    EXPECT_EQ(tree.JidsInOrder(), (std::vector<std::string>{b, c, d, a}));
    // Adding a known jid replaces its row.
    tree.AddRow(Zhang());
    tree.AddRow(a, a, true);
    EXPECT_EQ(tree.Rows().size(), 5u);
    EXPECT_EQ(tree.JidsInOrder().front(), a);
    EXPECT_EQ(tree.VisibleText(MakeJid("10001")), DescribeMember(Zhang()));
    EXPECT_TRUE(tree.FindRow(tree.topLevelItem(4))->online);
}

}  // namespace

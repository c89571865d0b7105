// The message box offscreen: one line per sender, the count, taking a line, "全部提取"
// one sender after the other, and messages kept while no processor takes them.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "common/Jid.h"
#include "ui/controls/QtText.h"
#include "ui/notices/CMessageBoxDlg.h"
#include "ui/notices/CMsgBoxListBox.h"
#include "ui/tests/LargerText.h"
#include "ui/tests/MarkupShown.h"
#include "ui/tests/contact/ContactTestSupport.h"

namespace {

struct Delivered {
    QueuedMessage message;
    qint64 atMs = 0;
};

class MessageBoxTest : public testing::Test {
protected:
    MessageBoxTest() {
        clock_.start();
        MessageBoxHooks hooks;
        hooks.nameOf = [](const std::string& jid) {
            return jid == MakeJid("10001") ? std::string("Alice") : std::string();
        };
        hooks.deliver = [this](const QueuedMessage& message) {
            if (!processorRunning_) {
                return false;
            }
            delivered_.push_back({message, clock_.elapsed()});
            return true;
        };
        hooks.takeAllIntervalMs = 100;
        box_ = std::make_unique<CMessageBoxDlg>(hooks);
    }

    QueuedMessage Message(const std::string& uid, const std::string& body, int time) {
        return QueuedMessage{time, 4096, MakeJid(uid), body};
    }
    QString CountText() const {
        return box_->findChild<QLabel*>(QString::number(CMessageBoxDlg::kCountId))->text();
    }
    void Fill() {
        box_->AddMessage(Message("10001", "one", 1));
        box_->AddMessage(Message("10002", "other", 2));
        box_->AddMessage(Message("10001", "two", 3));
        box_->AddMessage(Message("10001", "three", 4));
    }
    std::vector<std::string> Bodies() const {
        std::vector<std::string> bodies;
        for (const auto& d : delivered_) {
            bodies.push_back(d.message.body);
        }
        return bodies;
    }

    QElapsedTimer clock_;
    bool processorRunning_ = true;
    std::vector<Delivered> delivered_;
    std::unique_ptr<CMessageBoxDlg> box_;
};

TEST_F(MessageBoxTest, OneLinePerSenderAndTakingALineDeliversItsMessagesInOrder) {
    Fill();
    CMsgBoxListBox* list = box_->List();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(CountText(), QStringLiteral("消息数:4"));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("10002 \rother"));  // sorted by text
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Alice \rone"));
    box_->show();
    SaveScreenshot(*box_, "message_box");

    // A double click on Alice's line.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box_.get()));
    const QPoint alice = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, alice);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, alice);
    EXPECT_EQ(Bodies(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(CountText(), QStringLiteral("消息数:1"));
    EXPECT_TRUE(box_->isVisible());
}

// A member's text with markup shows as it stands; Enter on a line takes it, as a double
// click does.
TEST_F(MessageBoxTest, ALineShowsMarkupAsTextAndEnterTakesIt) {
    const std::string hostile = "<b>x</b><img src=/etc/passwd>";
    box_->AddMessage(Message("10003", hostile, 1));
    box_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box_.get()));
    EXPECT_EQ(MarkupShown(*box_, QString::fromStdString(hostile)), std::vector<std::string>{});
    CMsgBoxListBox* list = box_->List();
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(Bodies(), std::vector<std::string>{hostile});
}

// With the member's larger text the box and its header grow with it.
TEST(MessageBoxLargerTextTest, TheHeaderCutsNoText) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const LargerText larger(scale);
        CMessageBoxDlg box(MessageBoxHooks{});
        box.show();
        EXPECT_EQ(CutTexts(box), std::vector<std::string>{});
    }
}

TEST_F(MessageBoxTest, TakeAllDeliversEverySenderApartAndHidesTheBox) {
    Fill();
    box_->show();
    box_->findChild<QPushButton*>(QString::number(CMessageBoxDlg::kTakeAllId))->click();
    EXPECT_TRUE(delivered_.empty());  // the first line waits its pause too
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box_->isVisible(); }, 2000));
    EXPECT_EQ(Bodies(), (std::vector<std::string>{"other", "one", "two", "three"}));
    EXPECT_EQ(box_->StoredCount(), 0u);
    EXPECT_EQ(CountText(), QStringLiteral("消息数:0"));
    // The second sender was handed over one pause after the first.
    EXPECT_GE(delivered_[1].atMs - delivered_[0].atMs, 90);
}

TEST_F(MessageBoxTest, MessagesWaitWhileNoProcessorRunsAndLeaveWithAnotherMember) {
    box_->OnLoggedIn("500");
    Fill();
    box_->OnLoggedOut();
    EXPECT_FALSE(box_->isVisible());
    processorRunning_ = false;
    EXPECT_FALSE(box_->TakeSenderMessages(0));
    EXPECT_EQ(box_->StoredCount(), 4u);
    EXPECT_EQ(box_->List()->count(), 2);

    // The same member again: the lines are back and can be taken.
    box_->OnLoggedIn("500");
    processorRunning_ = true;
    ASSERT_EQ(box_->List()->count(), 2);
    EXPECT_TRUE(box_->TakeSenderMessages(0));
    EXPECT_EQ(box_->StoredCount(), 3u);

    // Another member: what the first one left is in that member's history, not here.
    box_->OnLoggedIn("600");
    EXPECT_EQ(box_->StoredCount(), 0u);
    EXPECT_EQ(box_->List()->count(), 0);
    EXPECT_EQ(CountText(), QStringLiteral("消息数:0"));
}

TEST_F(MessageBoxTest, AMessageWhoseSenderIsNotTheLinesJidStays) {
    box_->AddMessage(Message("10001", "plain", 1));
    box_->AddMessage(QueuedMessage{2, 4096, "10001@elsewhere.example", "foreign"});
    ASSERT_EQ(box_->List()->count(), 1);
    box_->TakeSenderMessages(0);
    EXPECT_EQ(Bodies(), (std::vector<std::string>{"plain"}));
    EXPECT_EQ(box_->StoredCount(), 1u);
    EXPECT_EQ(CountText(), QStringLiteral("消息数:1"));
}

}  // namespace

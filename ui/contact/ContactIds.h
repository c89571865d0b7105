#pragma once
// Resource numbers of the contact panel, its menus and commands.

namespace contact_ids {

inline constexpr int kPanel = 102;
inline constexpr int kProfileLine = 1024;
inline constexpr int kMoodEdit = 1023;
inline constexpr int kMoodText = 1076;
inline constexpr int kTabs = 1040;
inline constexpr int kOnlineTree = 1003;
inline constexpr int kRecentTree = 1004;
inline constexpr int kCartTree = 1006;
inline constexpr int kNewsFeed = 102;  // the web view, made when its tab is first shown
inline constexpr int kRefresh = 1081;
inline constexpr int kSearchSettings = 1084;
inline constexpr int kFirstPage = 1039;
inline constexpr int kPreviousPage = 1079;
inline constexpr int kNextPage = 1078;
inline constexpr int kSettings = 1020;
inline constexpr int kHome = 1018;
inline constexpr int kMail = 1008;
inline constexpr int kCart = 1010;
inline constexpr int kVisitors = 1012;
inline constexpr int kTasks = 1019;
inline constexpr int kMailCount = 1043;
inline constexpr int kCartCount = 1045;
inline constexpr int kVisitorCount = 1046;
inline constexpr int kTaskCount = 1047;

// Tab pictures, in tab order.
inline constexpr int kTabPictures[4] = {174, 264, 263, 173};

// Menus and their commands.
inline constexpr int kSettingsMenu = 132;
inline constexpr int kContactMenu = 217;
inline constexpr int kRecentMenu = 218;
inline constexpr int kCmdProfile = 32804;
inline constexpr int kCmdReport = 32809;
inline constexpr int kCmdRemark = 32814;
inline constexpr int kCmdRemoveRecent = 32820;
inline constexpr int kCmdSystemSettings = 32786;
inline constexpr int kCmdLogout = 32788;
inline constexpr int kCmdExit = 32790;
inline constexpr int kCmdMessageBox = 32792;
inline constexpr int kCmdSearchHistory = 32822;

// Panel timer.
inline constexpr int kRefreshTimerMs = 5000;

}  // namespace contact_ids

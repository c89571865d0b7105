#pragma once
// Resource numbers of the client's windows, menus, commands and pictures. Every control's
// objectName is its number, so tests and the skin find controls by these values.

namespace ids {

// Pictures.
inline constexpr int kIconMain = 225;       // window icon and normal tray picture
inline constexpr int kIconAlternate = 226;  // second tray picture while messages wait
inline constexpr int kLogo = 257;           // login panel logo, 188 × 124
inline constexpr int kLoginAnimation = 247;

// Windows.
inline constexpr int kMainDlg = 148;
inline constexpr int kLoginDlg = 129;
inline constexpr int kContactDlg = 102;
inline constexpr int kAboutDlg = 100;
inline constexpr int kConfigDlg = 155;
inline constexpr int kConnConfDlg = 214;
inline constexpr int kCloseHintDlg = 218;
inline constexpr int kModifyRemarksDlg = 230;

// Main window.
inline constexpr int kMainHiddenStatic = 1014;
inline constexpr int kTrayMenu = 153;  // also the tray icon's id
inline constexpr int kPanelMenu = 132;
inline constexpr int kCmdOpenPanel = 32784;
inline constexpr int kCmdSettings = 32786;
inline constexpr int kCmdLogout = 32788;
inline constexpr int kCmdExit = 32790;
// The message box from the main window, for desktops without a tray to click.
inline constexpr int kCmdMessageBox = 32792;
// The history search window "查找聊天记录".
inline constexpr int kCmdSearchHistory = 32822;
inline constexpr int kCmdAbout = 16;  // system menu entry

// Dialog buttons.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Login panel.
inline constexpr int kLoginLogo = 1069;
inline constexpr int kLoginAccountLabel = 1048;
inline constexpr int kLoginAccount = 1001;
inline constexpr int kLoginPasswordLabel = 1049;
inline constexpr int kLoginPassword = 1000;
inline constexpr int kLoginAnimationCtrl = 1066;
inline constexpr int kLoginSpinner = 1067;
inline constexpr int kLoginSaveAccount = 1026;
inline constexpr int kLoginAutoConnect = 1027;
inline constexpr int kLoginButton = 1077;
inline constexpr int kLoginCancel = 1008;
inline constexpr int kLoginStatus = 1031;
inline constexpr int kLinkJoin = 1015;
inline constexpr int kLinkForgot = 1016;
inline constexpr int kLinkFeedback = 1017;
inline constexpr int kLinkConnSettings = 1018;

// Contact panel controls used by the logged-in panel.
inline constexpr int kContactProfileLine = 1024;
inline constexpr int kContactMenuButton = 1020;

// System settings.
inline constexpr int kCfgAutoStart = 1041;
inline constexpr int kCfgRecvShow = 1063;
inline constexpr int kCfgOnlineHint = 1042;
inline constexpr int kCfgSysNotify = 1064;   // notices through the desktop's notifications
inline constexpr int kCfgChatNotify = 1065;  // chat mail through the desktop's notifications
inline constexpr int kCfgChatSound = 1044;
inline constexpr int kCfgChatSoundFile = 1034;
inline constexpr int kCfgChatSoundBrowse = 1039;
inline constexpr int kCfgSysMsgSound = 1045;
inline constexpr int kCfgSysMsgSoundFile = 1035;
inline constexpr int kCfgSysMsgSoundBrowse = 1043;
inline constexpr int kCfgHotKey = 1009;
inline constexpr int kCfgHotKeyClear = 1040;
inline constexpr int kCfgHotKeyHint = 1046;  // the desktop offers no system-wide key
inline constexpr int kCfgEnterSend = 1027;
inline constexpr int kCfgCtrlEnterSend = 1028;

// Connection settings.
inline constexpr int kConnUseProxy = 1046;
inline constexpr int kConnType = 1045;
inline constexpr int kConnServer = 1002;
inline constexpr int kConnPort = 1035;
inline constexpr int kConnUser = 1036;
inline constexpr int kConnPassword = 1037;
inline constexpr int kConnTest = 1039;

// Close question.
inline constexpr int kCloseExit = 1051;
inline constexpr int kCloseMinimise = 1052;
inline constexpr int kCloseNoHint = 1055;
inline constexpr int kCloseOk = 1053;
inline constexpr int kCloseCancel = 1054;

// Remark name.
inline constexpr int kRemarkEdit = 1034;

// About box.
inline constexpr int kAboutVersion = 1074;

}  // namespace ids

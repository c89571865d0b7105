#pragma once
// Resource numbers of the updater's windows; each control's objectName is its number.
inline constexpr int IDD_PROGRESS = 129;
inline constexpr int IDD_PROMPT = 100;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDOK_START = 1;
inline constexpr int IDC_PROGRESS = 1001;
inline constexpr int IDC_STATUS = 1002;
inline constexpr int IDC_NOT_NOW = 1003;

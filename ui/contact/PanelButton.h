#pragma once
// A push button of the contact panel: its resource id as object name, its text, its tip.
class QPushButton;
class QWidget;

QPushButton* MakePanelButton(QWidget* panel, int id, const char* text, const char* tip = nullptr);

#pragma once

class QWidget;

// Centres the window w over the window of `over`, or on w's screen when `over` is null.
void CentreOver(QWidget* w, const QWidget* over);

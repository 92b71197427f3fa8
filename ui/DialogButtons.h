#pragma once

#include <QString>
#include <initializer_list>

class QHBoxLayout;
class QPushButton;

// The push buttons at the foot of a dialog.
namespace DialogButtons {

// A button named `name`; the default one answers the Enter key, the others never do.
QPushButton* Make(const QString& text, const QString& name, bool isDefault = false);

// The buttons in a row, right-aligned.
QHBoxLayout* Row(std::initializer_list<QPushButton*> buttons);

}  // namespace DialogButtons

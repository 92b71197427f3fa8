#pragma once

#include <QColor>
#include <QFrame>

// One of the four small lamps beside Start, Hold, Continue and Stop: filled with its colour
// while lit, white otherwise. It keeps what it shows across repaints.
class CommandLamp : public QFrame {
 public:
  explicit CommandLamp(const QColor& colour, QWidget* parent = nullptr);

  void SetLit(bool lit);
  bool Lit() const { return lit_; }
  QColor Shown() const { return lit_ ? colour_ : QColor(255, 255, 255); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  bool lit_ = false;
};
